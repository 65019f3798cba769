#pragma once
// A box of `size` (full edge lengths, scaled by the object) centred at `center`.
#include "platform/physics/Collider.h"

namespace bm {

class BoxCollider : public Collider {
public:
    BoxCollider() = default;
    explicit BoxCollider(Vector3 size_, Vector3 center_ = Vector3::zero()) : size(size_) { center = center_; }

    Vector3 size = Vector3::one();

    std::unique_ptr<btCollisionShape> makeShape(const Vector3& scale) const override;
    physics_detail::ShapeKey shapeKey() const override;
    Vector3 closestPointLocal(const Vector3& p, const Vector3& scale) const override;
    Bounds localBounds(const Vector3& scale) const override;
};

}  // namespace bm
