/*
 * Keeps a collider registered in the physics world while it is enabled, and converts between world
 * space and the shape's own frame. That frame has the shape's centre as origin and its rotation as
 * axes but keeps world lengths, so subclasses receive the scale as an argument. Bounds and nearest
 * points go through the virtual shapeRotation, which lets an upright shape replace the object's
 * rotation.
 */
#include "platform/physics/Collider.h"

#include <cmath>

#include "platform/core/App.h"
#include "platform/core/GameObject.h"
#include "platform/physics/BulletHeaders.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/Rigidbody.h"

namespace bm {

Collider::Collider() = default;

// The world link is not copied: the copy starts unregistered and joins through its own OnEnable.
Collider::Collider(const Collider& other) : Component(other), isTrigger(other.isTrigger), center(other.center) {}

Collider::~Collider() {
    // OnDisable has normally unregistered already; this covers components never disabled.
    if (auto w = world_.lock()) w->remove(*this);
}

Rigidbody* Collider::attachedRigidbody() const {
    Rigidbody* rb = gameObject().GetComponent<Rigidbody>();
    // An inactive or disabled body counts as none.
    return rb && rb->isActiveAndEnabled() ? rb : nullptr;
}

Vector3 Collider::shapePosition() const {
    const Transform& t = transform();
    // The centre is scaled before it is rotated, so each scale factor acts along the object's own
    // axis.
    return t.position() + t.rotation() * Vector3::Scale(center, t.lossyScale());
}

Quaternion Collider::shapeRotation() const { return transform().rotation(); }

Bounds Collider::bounds() const {
    const Vector3 scale = transform().lossyScale();
    const Bounds local = localBounds(scale);
    const Quaternion r = shapeRotation();
    const Vector3 ax = r * Vector3::right(), ay = r * Vector3::up(), az = r * Vector3::forward();
    const Vector3 e = local.extents;
    // Each world axis sums the reach of the three turned half edges: half extents of 1 turned 45
    // degrees about Z reach 0.707 + 0.707 = 1.414 along X.
    Vector3 extents(std::fabs(ax.x) * e.x + std::fabs(ay.x) * e.y + std::fabs(az.x) * e.z,
                    std::fabs(ax.y) * e.x + std::fabs(ay.y) * e.y + std::fabs(az.y) * e.z,
                    std::fabs(ax.z) * e.x + std::fabs(ay.z) * e.y + std::fabs(az.z) * e.z);
    Bounds b;
    b.center = shapePosition() + r * local.center;
    b.extents = extents;
    return b;
}

Vector3 Collider::ClosestPoint(const Vector3& point) const {
    const Vector3 origin = shapePosition();
    const Quaternion r = shapeRotation();
    const Vector3 local = Quaternion::Inverse(r) * (point - origin);
    return origin + r * closestPointLocal(local, transform().lossyScale());
}

void Collider::OnEnable() { installPhysics(app()).add(*this); }

void Collider::OnDisable() {
    // The lock fails once the world is gone, and then there is nothing to leave.
    if (auto w = world_.lock()) w->remove(*this);
}

void Collider::OnDestroy() {
    if (auto w = world_.lock()) w->remove(*this);
}

}  // namespace bm
