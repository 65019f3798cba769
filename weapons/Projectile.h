#pragma once
// The grenade: a rigid body that the physics engine flies, turned every fixed step to face along
// its velocity. It goes off (Kill) on its first contact, or after timeOut seconds when it touches
// nothing; with destroyDelay above zero it bounces and goes off that many seconds after launch.
// Going off spawns the explosion template (facing away from the contact's surface), passes
// isRemote on to it, leaves the grenade's children (trails) in the scene, and destroys the
// grenade and objectsToDestroy. A grenade goes off at most once. Each fixed step it also sweeps
// its own size along the step's travel, so it meets a wall thinner than one step's flight (it
// would otherwise pass between two physics steps): a wall found so counts as the contact.
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/math/Quaternion.h"
#include "platform/physics/Collision.h"

namespace bm {

class Rigidbody;

class Projectile : public Component {
public:
    Projectile() = default;
    // Out of line: the references' types are complete only in the source file.
    Projectile(const Projectile& other);

    std::string explosion;  // template carrying ExplosionDamage
    float destroyDelay = 0.0f;
    float timeOut = 3.0f;
    std::vector<Ref<GameObject>> objectsToDestroy;
    ContactPoint contact;
    std::optional<Quaternion> rotation;  // unset until the grenade touches something
    bool isRemote = false;

    void Kill();

    void Awake() override;
    void Start() override;
    void FixedUpdate() override;
    void OnCollisionEnter(const Collision& collision) override;

private:
    void sweep(Rigidbody& body);
    bool exploded_ = false;
};

}  // namespace bm
