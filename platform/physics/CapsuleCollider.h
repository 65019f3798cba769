#pragma once
// A capsule of total `height` (end caps included) and `radius` along the local axis `direction`
// (0 = X, 1 = Y, 2 = Z), centred at `center`.
#include "platform/physics/Collider.h"

namespace bm {

class CapsuleCollider : public Collider {
public:
    CapsuleCollider() = default;
    CapsuleCollider(float radius_, float height_, int direction_ = 1) : radius(radius_), height(height_), direction(direction_) {}

    float radius = 0.5f;
    float height = 2.0f;
    int direction = 1;

    std::unique_ptr<btCollisionShape> makeShape(const Vector3& scale) const override;
    physics_detail::ShapeKey shapeKey() const override;
    Vector3 closestPointLocal(const Vector3& p, const Vector3& scale) const override;
    Bounds localBounds(const Vector3& scale) const override;

    // Scaled radius and half distance between the two cap centres for a lossy scale.
    float scaledRadius(const Vector3& scale) const;
    float scaledHalfSegment(const Vector3& scale) const;
};

}  // namespace bm
