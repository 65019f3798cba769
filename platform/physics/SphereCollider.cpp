/*
 * Turns a radius and a scale into a Bullet shape, a key, a closest point and bounds. The three
 * that take a scale share scaledRadiusOf, so they agree on size: radius 0.5 at scale (1, -3, 2)
 * gives 1.5.
 */
#include "platform/physics/SphereCollider.h"

#include <algorithm>
#include <cmath>

#include "platform/physics/PhysicsDetail.h"

namespace bm {

using namespace physics_detail;

static float scaledRadiusOf(float radius, const Vector3& s) {
    return std::fabs(radius) * std::max({std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)});
}

std::unique_ptr<btCollisionShape> SphereCollider::makeShape(const Vector3& scale) const {
    return std::make_unique<btSphereShape>(std::max(scaledRadiusOf(radius, scale), 0.0001f));
}

ShapeKey SphereCollider::shapeKey() const { return ShapeKey{{radius, center.x, center.y, center.z, 0, 0, 0, 0}}; }

// p is measured from the sphere's centre. Zero distance takes the first branch, so the division
// never sees d == 0.
Vector3 SphereCollider::closestPointLocal(const Vector3& p, const Vector3& scale) const {
    const float r = scaledRadiusOf(radius, scale);
    const float d = p.magnitude();
    return d <= r ? p : p / d * r;
}

Bounds SphereCollider::localBounds(const Vector3& scale) const {
    const float r = scaledRadiusOf(radius, scale);
    return Bounds(Vector3::zero(), Vector3(2 * r, 2 * r, 2 * r));
}

}  // namespace bm
