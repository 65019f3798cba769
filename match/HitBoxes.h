#pragma once
// One hit collider of a player template with the extra damage that every hit on it adds.
#include "platform/core/Ref.h"
#include "platform/physics/Collider.h"

namespace bm {

struct HitBoxes {
    Ref<Collider> box;
    float damage = 0;

    HitBoxes() = default;
    HitBoxes(Collider* collider, float extraDamage) : box(collider), damage(extraDamage) {}
};

}  // namespace bm
