#pragma once
// A travelling shot: machine-gun bullets, shotgun pellets and the knife's blow. It flies straight
// along its forward axis at `speed`, finds what it passes through with a ray over its last two
// frames of travel, stops there, pushes a hit rigid body, marks the surface with the templates
// named like the hit object's tag and, when doDamage is set (local shots only), sends
// "ApplyDamage" up the hit object's hierarchy (no receiver required; never to an object tagged
// "Player"). It is destroyed after `life` seconds, or 1 second after a hit if that comes first.
//
// Set-up happens at Start, when the spawner has placed it. A local weapon sets `shotFrom` to the
// shooter's eye: the first hit test then runs from the eye rather than from the muzzle, which
// sits about a metre ahead of it, so a target between the two (one touching the player) is hit
// and a muzzle pushed through a wall does not shoot through it.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/math/Vector3.h"
#include "platform/physics/RaycastHit.h"

namespace bm {

class Bullet : public Component {
public:
    std::int32_t speed = 500;
    float life = 3.0f;
    std::int32_t damage = 20;
    std::int32_t impactForce = 10;
    bool impactHoles = true;
    bool doDamage = false;
    std::vector<std::string> impactObjects;  // template names, matched against the hit object's tag
    Vector3 velocity;
    Vector3 newPos;
    Vector3 oldPos;
    bool hasHit = false;
    std::optional<Vector3> shotFrom;  // start of the first hit test; the spawn point when unset
    // A glowing streak behind the shot (a child stretched along z), hidden at the hit; none: none.
    Ref<GameObject> tracer;
    float tracerLength = 3.0f;

    void Start() override;
    void Update() override;

private:
    bool cast(const Vector3& from, const Vector3& to, RaycastHit& hit);
    void showTracer();
    Vector3 start_;
};

}  // namespace bm
