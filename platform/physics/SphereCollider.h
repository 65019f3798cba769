#pragma once
// A sphere of `radius` centred at `center`; the radius scales with the largest scale axis.
#include "platform/physics/Collider.h"

namespace bm {

class SphereCollider : public Collider {
public:
    SphereCollider() = default;
    explicit SphereCollider(float radius_, Vector3 center_ = Vector3::zero()) : radius(radius_) { center = center_; }

    float radius = 0.5f;

    std::unique_ptr<btCollisionShape> makeShape(const Vector3& scale) const override;
    physics_detail::ShapeKey shapeKey() const override;
    Vector3 closestPointLocal(const Vector3& p, const Vector3& scale) const override;
    Bounds localBounds(const Vector3& scale) const override;
};

}  // namespace bm
