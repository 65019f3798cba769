#pragma once
// A rectangle in the XY plane for screen-space tiles: `size` at `offset` in the object's local
// space, turned and scaled by the transform (only rotation about Z makes sense). 2D colliders do
// not take part in the 3D simulation; only Physics2D queries see them.
#include <memory>

#include "platform/core/Component.h"
#include "platform/math/Vector2.h"

namespace bm {

class PhysicsWorld;

class BoxCollider2D : public Component {
public:
    BoxCollider2D() = default;
    explicit BoxCollider2D(Vector2 size_, Vector2 offset_ = Vector2::zero()) : size(size_), offset(offset_) {}
    BoxCollider2D(const BoxCollider2D& other) : Component(other), size(other.size), offset(other.offset), isTrigger(other.isTrigger) {}
    ~BoxCollider2D() override;

    Vector2 size = Vector2::one();
    Vector2 offset = Vector2::zero();
    bool isTrigger = false;

    // Entry and exit distance of a ray (origin, unit direction) through the box, and the normal
    // at the entry; a ray starting inside enters at 0 with the normal against its direction.
    bool intersectRay(Vector2 origin, Vector2 direction, float& enter, Vector2& normal) const;
    bool OverlapPoint(Vector2 point) const;

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    friend class PhysicsWorld;
    std::weak_ptr<PhysicsWorld> world_;
    std::size_t index_ = 0;
    bool registered_ = false;
};

}  // namespace bm
