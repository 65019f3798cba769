/*
 * Turns size and scale into the Bullet shape, the nearest point and the bounds, all around the
 * origin because the base class applies the collider's centre.
 */
#include "platform/physics/BoxCollider.h"

#include <algorithm>
#include <cmath>

#include "platform/physics/PhysicsDetail.h"

namespace bm {

using namespace physics_detail;

static Vector3 absVec(const Vector3& v) { return Vector3(std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)); }

std::unique_ptr<btCollisionShape> BoxCollider::makeShape(const Vector3& scale) const {
    // A mirrored scale must not give negative half extents: size (2, 1, 1) at scale (-1, 1, 1)
    // yields (1, 0.5, 0.5).
    const Vector3 half = absVec(Vector3::Scale(size, scale)) * 0.5f;
    auto shape = std::make_unique<btBoxShape>(toBt(half));
    // Bullet keeps the margin inside the box; thin boxes need a smaller one to keep their shape.
    const float smallest = std::min({half.x, half.y, half.z});
    // A smallest half extent of 0.02 gets a margin of 0.01; from 0.08 upwards it stays at 0.04.
    shape->setMargin(std::clamp(smallest * 0.5f, 0.0001f, 0.04f));
    return shape;
}

ShapeKey BoxCollider::shapeKey() const { return ShapeKey{{size.x, size.y, size.z, center.x, center.y, center.z, 0, 0}}; }

Vector3 BoxCollider::closestPointLocal(const Vector3& p, const Vector3& scale) const {
    const Vector3 h = absVec(Vector3::Scale(size, scale)) * 0.5f;
    // A point inside the box comes back unchanged.
    return Vector3(std::clamp(p.x, -h.x, h.x), std::clamp(p.y, -h.y, h.y), std::clamp(p.z, -h.z, h.z));
}

Bounds BoxCollider::localBounds(const Vector3& scale) const {
    return Bounds(Vector3::zero(), absVec(Vector3::Scale(size, scale)));
}

}  // namespace bm
