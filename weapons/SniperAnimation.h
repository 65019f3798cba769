#pragma once
// The clip player driver of a scoped rifle: as WeaponAnimation, with a three-part reload (begin,
// the middle part repeated ReloadMiddleRepeat times, end) queued behind what plays. The queued
// reload does not last exactly reloadTime; the reload's own timing does not wait for it.
#include <string>

#include "platform/core/Component.h"

namespace bm {

class Animation;

class SniperAnimation : public Component {
public:
    std::string Idle = "Idle";
    std::string ReloadBegin = "Reload_1_3";
    std::string ReloadMiddle = "Reload_2_3";
    std::string ReloadEnd = "Reload_3_3";
    std::string Shoot = "Fire";
    std::string TakeIn = "TakeIn";
    std::string TakeOut = "TakeOut";
    float FireAnimationSpeed = 1.0f;
    float TakeInOutSpeed = 1.0f;
    float ReloadMiddleRepeat = 4.0f;

    void Fire();
    void Reloading(float reloadTime);
    void takeIn();
    void takeOut();

    void Awake() override;

private:
    Animation* player() const;
    void playFromStart(const std::string& clip, float speed);
};

}  // namespace bm
