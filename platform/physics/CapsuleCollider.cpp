/*
 * Reduces a capsule under any scale to a radius and a half segment, the distance from its middle
 * to a cap centre, and builds the Bullet shape, nearest point and bounds from these two. The
 * middle is the origin here; the base class applies the collider's centre.
 */
#include "platform/physics/CapsuleCollider.h"

#include <algorithm>
#include <cmath>

#include "platform/physics/PhysicsDetail.h"

namespace bm {

using namespace physics_detail;

static int axisOf(int direction) { return std::clamp(direction, 0, 2); }

float CapsuleCollider::scaledRadius(const Vector3& s) const {
    const int a = axisOf(direction);
    // The cross-section has to stay round, so the larger scale across the axis wins: (1, 3, 2)
    // along Y gives 2.
    float m = 0;
    for (int i = 0; i < 3; ++i)
        if (i != a) m = std::max(m, std::fabs(s[i]));
    return std::fabs(radius) * m;
}

float CapsuleCollider::scaledHalfSegment(const Vector3& s) const {
    const float h = std::fabs(height * s[axisOf(direction)]);
    // Height includes the caps: height 2 and radius 0.5 leave 1 - 0.5 = 0.5. A capsule shorter
    // than its diameter becomes a sphere.
    return std::max(0.0f, h * 0.5f - scaledRadius(s));
}

std::unique_ptr<btCollisionShape> CapsuleCollider::makeShape(const Vector3& scale) const {
    const float r = std::max(scaledRadius(scale), 0.0001f);
    // Bullet takes the distance between the cap centres, not the total height.
    const float seg = 2 * scaledHalfSegment(scale);
    switch (axisOf(direction)) {
        case 0: return std::make_unique<btCapsuleShapeX>(r, seg);
        case 2: return std::make_unique<btCapsuleShapeZ>(r, seg);
        default: return std::make_unique<btCapsuleShape>(r, seg);
    }
}

ShapeKey CapsuleCollider::shapeKey() const {
    return ShapeKey{{radius, height, static_cast<float>(direction), center.x, center.y, center.z, 0, 0}};
}

Vector3 CapsuleCollider::closestPointLocal(const Vector3& p, const Vector3& scale) const {
    const int a = axisOf(direction);
    const float r = scaledRadius(scale), half = scaledHalfSegment(scale);
    Vector3 onAxis;
    onAxis[a] = std::clamp(p[a], -half, half);
    const Vector3 v = p - onAxis;
    const float d = v.magnitude();
    // A point on the axis has d = 0 and takes the first branch, so the division never sees zero.
    return d <= r ? p : onAxis + v / d * r;
}

Bounds CapsuleCollider::localBounds(const Vector3& scale) const {
    const int a = axisOf(direction);
    const float r = scaledRadius(scale);
    Vector3 size(2 * r, 2 * r, 2 * r);
    size[a] += 2 * scaledHalfSegment(scale);
    return Bounds(Vector3::zero(), size);
}

}  // namespace bm
