#pragma once
// Private to platform/physics: conversions to Bullet's types and the world's record of one
// Bullet collision object.
#include <memory>
#include <vector>

#include "platform/math/Quaternion.h"
#include "platform/math/Vector3.h"
#include "platform/physics/BulletHeaders.h"

namespace bm {
class Collider;
class Rigidbody;
class CharacterController;
class GameObject;
}  // namespace bm

namespace bm::physics_detail {

inline btVector3 toBt(const Vector3& v) { return btVector3(v.x, v.y, v.z); }
inline Vector3 fromBt(const btVector3& v) { return Vector3(v.x(), v.y(), v.z()); }
inline btQuaternion toBt(const Quaternion& q) { return btQuaternion(q.x, q.y, q.z, q.w); }
inline Quaternion fromBt(const btQuaternion& q) { return Quaternion(q.x(), q.y(), q.z(), q.w()); }
inline btTransform toBt(const Vector3& p, const Quaternion& q) { return btTransform(toBt(q), toBt(p)); }

// Broadphase groups: who pairs with whom in the simulation. Triggers pair with nothing there;
// the world tests them itself after each step.
enum Group : int { GroupStatic = 1, GroupDynamic = 2, GroupKinematic = 4, GroupTrigger = 8 };

enum class ActorKind : unsigned char { Static, Trigger, Body, Controller };

struct Actor {
    ActorKind kind = ActorKind::Static;
    std::unique_ptr<btCollisionObject> object;  // a btRigidBody for bodies
    std::unique_ptr<btCompoundShape> compound;  // bodies: one child per collider, in order
    std::unique_ptr<btCollisionShape> placeholder;  // a body without colliders
    std::vector<Collider*> colliders;
    Rigidbody* body = nullptr;       // Body, or the trigger's attached body
    CharacterController* controller = nullptr;
    GameObject* gameObject = nullptr;
    Vector3 position;                // the pose last given to or taken from Bullet
    Quaternion rotation;
    Vector3 preStepVelocity;
    std::size_t index = 0;

    // Whether this side can start a trigger pair (engines need a body or a controller).
    bool moves() const { return kind == ActorKind::Body || kind == ActorKind::Controller || body != nullptr; }
    Collider* colliderAt(int childIndex) const {
        if (colliders.empty()) return nullptr;
        if (kind == ActorKind::Body && childIndex >= 0 && childIndex < static_cast<int>(colliders.size()))
            return colliders[static_cast<std::size_t>(childIndex)];
        return colliders.front();
    }
};

inline Actor* actorOf(const btCollisionObject* o) { return o ? static_cast<Actor*>(o->getUserPointer()) : nullptr; }

}  // namespace bm::physics_detail
