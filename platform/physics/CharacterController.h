#pragma once
// The character controller: an upright capsule moved only by Move, which sweeps it through the
// world, slides it along what it touches and climbs steps up to `stepOffset` while it stands on
// ground. It keeps `skinWidth` of space to every obstacle. Dynamic rigid bodies bump into it as
// into a kinematic body; it never moves by itself.
//
// Move ignores triggers, the colliders of its own object and of the object's descendants (a
// player's own hit boxes), pairs made ignored by IgnoreCollision and ignored layer pairs.
#include <cstdint>

#include "platform/physics/Collider.h"

namespace bm {

enum CollisionFlags : std::uint8_t { CollisionNone = 0, CollidedSides = 1, CollidedAbove = 2, CollidedBelow = 4 };
inline CollisionFlags operator|(CollisionFlags a, CollisionFlags b) {
    return static_cast<CollisionFlags>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}

class CharacterController : public Collider {
public:
    CharacterController() = default;

    float height = 2.0f;   // total, end caps included
    float radius = 0.5f;
    float stepOffset = 0.3f;
    float slopeLimit = 45.0f;  // degrees; steeper ground counts as a wall
    float skinWidth = 0.08f;
    float minMoveDistance = 0.0f;
    bool detectCollisions = true;  // whether other bodies and queries see the capsule

    // Moves by `motion` (world units, this frame's displacement) and reports what was touched.
    CollisionFlags Move(const Vector3& motion);
    // Moves at `speed` (units per second, horizontal) plus gravity; true when grounded.
    bool SimpleMove(const Vector3& speed);

    bool isGrounded() const { return grounded_; }
    CollisionFlags collisionFlags() const { return flags_; }
    // The displacement of the last Move divided by that frame's duration.
    Vector3 velocity() const { return velocity_; }
    // The normal of the ground touched by the last Move (up when none).
    Vector3 groundNormal() const { return groundNormal_; }

    // World positions of the centres of the bottom and top end spheres.
    Vector3 bottomSphereCenter() const;
    Vector3 topSphereCenter() const;
    float scaledRadius() const;
    float scaledHeight() const;

    std::unique_ptr<btCollisionShape> makeShape(const Vector3& scale) const override;
    physics_detail::ShapeKey shapeKey() const override;
    Vector3 closestPointLocal(const Vector3& p, const Vector3& scale) const override;
    Bounds localBounds(const Vector3& scale) const override;
    // The capsule stays upright whatever the object's rotation.
    Quaternion shapeRotation() const override { return Quaternion::identity(); }

private:
    friend class PhysicsWorld;
    bool grounded_ = false;
    CollisionFlags flags_ = CollisionNone;
    Vector3 velocity_;
    Vector3 groundNormal_ = Vector3::up();
    float fallSpeed_ = 0;  // SimpleMove's own gravity
};

}  // namespace bm
