#pragma once
// Added at run time to each hit collider of a remote copy of a player object: bullets and
// explosions send it "ApplyDamage" upwards from the collider they hit, and it hands the hit, with
// its collider's extra damage added, to the copy's PlayerDamage. It also keeps the collider's
// velocity, which the copy's death ragdoll starts with.
#include <optional>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/math/Vector3.h"

namespace bm {

class PlayerDamage;

class HitBox : public Component {
public:
    float maxDamage = 0;
    Ref<PlayerDamage> playerDamage;
    Vector3 velocity;  // world units per second, over the last frame

    void Awake() override;
    void Update() override;
    void ApplyDamage(float damage);

private:
    std::optional<Vector3> last_;
};

}  // namespace bm
