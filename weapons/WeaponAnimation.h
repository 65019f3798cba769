#pragma once
// Drives the clip player (Animation) on a first-person weapon model: idle at creation, and the
// fire, reload, take-in and take-out clips that the weapon asks for. Clip names are per-model
// settings; a missing clip or player is skipped.
#include <string>

#include "platform/core/Component.h"

namespace bm {

class Animation;

class WeaponAnimation : public Component {
public:
    std::string Idle = "Idle";
    std::string Reload = "Reload";
    std::string Shoot = "Fire";
    std::string TakeIn = "TakeIn";
    std::string TakeOut = "TakeOut";
    float FireAnimationSpeed = 1.0f;
    float TakeInOutSpeed = 1.0f;

    void Fire();
    // Plays the reload clip at the speed that makes it last reloadTime.
    void Reloading(float reloadTime);
    void takeIn();
    void takeOut();

    void Awake() override;

private:
    Animation* player() const;
    void playFromStart(const std::string& clip, float speed);
};

}  // namespace bm
