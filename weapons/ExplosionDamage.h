#pragma once
// The burst of a grenade. Once, at Start (when the spawner has placed it): every body within
// explosionRadius (the colliders under one root object) receives one "ApplyDamage", sent up the
// hierarchy of its nearest collider, with (1 - f) x explosionDamage, f being the distance from
// the centre to that collider's bounding box over the radius. A collider behind something that
// does not belong to its own body is not reached; a body none of whose colliders is reached
// takes nothing. A remote burst damages nothing. Then every overlapping collider whose own object carries a rigid body is
// pushed by an explosion force lifted by an upward modifier of 3. The object goes after
// explosionTimeout seconds.
#include "platform/core/Component.h"

namespace bm {

class ExplosionDamage : public Component {
public:
    float explosionRadius = 5.0f;
    float explosionPower = 10.0f;
    float explosionDamage = 100.0f;
    float explosionTimeout = 2.0f;
    bool isRemote = false;

    static constexpr float kUpwardsModifier = 3.0f;

    void Start() override;
};

}  // namespace bm
