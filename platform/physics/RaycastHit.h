#pragma once
// The result of a ray cast or shape cast against the 3D world.
#include "platform/math/Vector3.h"

namespace bm {

class Collider;
class Rigidbody;
class Transform;

// The collider and body pointers stay valid for the rest of the frame (destruction is deferred to
// the frame's end); keep a Ref for anything longer.
struct RaycastHit {
    Vector3 point;
    Vector3 normal;
    float distance = 0;
    Collider* collider = nullptr;
    Rigidbody* rigidbody = nullptr;  // the collider's attached rigid body, if any
    int triangleIndex = -1;          // for mesh colliders
    Transform* transform() const;
};

}  // namespace bm
