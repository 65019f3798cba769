#pragma once
// What OnCollisionEnter receives: the other collider of a new contact and the contact points, seen
// from the receiving object (normals point from the other collider towards the receiver).
#include <vector>

#include "platform/math/Vector3.h"

namespace bm {

class Collider;
class Rigidbody;
class GameObject;
class Transform;

struct ContactPoint {
    Vector3 point;
    Vector3 normal;  // away from the other collider, towards this one
    Collider* thisCollider = nullptr;
    Collider* otherCollider = nullptr;
    float separation = 0;  // negative while penetrating
};

struct Collision {
    Collider* collider = nullptr;    // the other collider
    Rigidbody* rigidbody = nullptr;  // the other collider's rigid body, if any
    GameObject* gameObject = nullptr;
    Transform* transform = nullptr;
    std::vector<ContactPoint> contacts;
    Vector3 relativeVelocity;  // the other's velocity minus this one's, before the step
};

}  // namespace bm
