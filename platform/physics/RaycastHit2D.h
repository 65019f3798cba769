#pragma once
// The result of a 2D ray cast; converts to true when something was hit.
#include "platform/math/Vector2.h"

namespace bm {

class BoxCollider2D;
class Transform;

struct RaycastHit2D {
    BoxCollider2D* collider = nullptr;
    Vector2 point;
    Vector2 normal;
    float distance = 0;
    float fraction = 0;  // of the cast length, 0 for unlimited casts
    explicit operator bool() const { return collider != nullptr; }
    Transform* transform() const;
};

}  // namespace bm
