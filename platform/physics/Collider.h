#pragma once
// Base of the 3D colliders: a shape placed by its object's transform (position, rotation and
// lossy scale), either solid or a trigger volume, on its object's layer. A collider registers
// with the App's physics world while it is enabled; shape and scale changes take effect at the
// next physics step, new colliders at the next step or query.
//
// A Rigidbody on the same object makes the object's solid colliders one moving body; colliders
// without a body are static (they still follow their transform, one step late, as engines sync
// transforms before each step).
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/Component.h"
#include "platform/math/Bounds.h"
#include "platform/math/Quaternion.h"
#include "platform/math/Vector3.h"

class btCollisionShape;

namespace bm {

class PhysicsWorld;
class Rigidbody;
namespace physics_detail {
struct Actor;
struct ShapeKey {
    float v[8] = {};
    const void* data = nullptr;
    friend bool operator==(const ShapeKey&, const ShapeKey&) = default;
};
}  // namespace physics_detail

class Collider : public Component {
public:
    Collider();
    Collider(const Collider& other);  // copies the settings, not the registration
    ~Collider() override;

    bool isTrigger = false;
    Vector3 center = Vector3::zero();  // offset of the shape in the object's local space

    // The rigid body on this collider's object, if one is enabled.
    Rigidbody* attachedRigidbody() const;
    // The world-space axis-aligned bounding box of the shape.
    Bounds bounds() const;
    // The point of the shape nearest to `point` (the point itself when it is inside a solid
    // shape; mesh colliders give the nearest point of their surface).
    Vector3 ClosestPoint(const Vector3& point) const;
    Vector3 ClosestPointOnBounds(const Vector3& point) const { return bounds().ClosestPoint(point); }

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    // --- for the physics world ---
    // The shape built for the given lossy scale, in the object's local frame minus `center`.
    virtual std::unique_ptr<btCollisionShape> makeShape(const Vector3& scale) const = 0;
    virtual physics_detail::ShapeKey shapeKey() const = 0;
    // Nearest point and bounds in the collider's own frame: origin at the scaled centre, axes of
    // the object's rotation, dimensions already scaled.
    virtual Vector3 closestPointLocal(const Vector3& p, const Vector3& scale) const = 0;
    virtual Bounds localBounds(const Vector3& scale) const = 0;
    // World pose of the shape's frame.
    virtual Vector3 shapePosition() const;
    virtual Quaternion shapeRotation() const;

protected:
    // The world this collider is registered with, if any.
    std::shared_ptr<PhysicsWorld> registeredWorld() const { return world_.lock(); }

private:
    friend class PhysicsWorld;
    std::weak_ptr<PhysicsWorld> world_;
    physics_detail::Actor* actor_ = nullptr;
    std::unique_ptr<btCollisionShape> shape_;
    physics_detail::ShapeKey builtKey_;
    Vector3 builtScale_;
    bool builtTrigger_ = false;
    bool dirty_ = false;
    std::size_t index_ = 0;  // in the world's collider list
    std::uint64_t id_ = 0;   // registration number, stable for pair bookkeeping
    std::vector<Collider*> ignored_;
};

}  // namespace bm
