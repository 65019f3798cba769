#pragma once
// Added at run time to each hit collider of a remote copy of a player object: bullets and
// explosions send it "ApplyDamage" upwards from the collider they hit, and it hands the hit, with
// its collider's extra damage added, to the copy's PlayerDamage.
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace bm {

class PlayerDamage;

class HitBox : public Component {
public:
    float maxDamage = 0;
    Ref<PlayerDamage> playerDamage;

    void Awake() override;
    void ApplyDamage(float damage);
};

}  // namespace bm
