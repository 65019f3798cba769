/*
 * Resolves a 2D hit to its collider's transform, null when nothing was hit.
 */
#include "platform/physics/RaycastHit2D.h"

#include "platform/core/GameObject.h"
#include "platform/physics/BoxCollider2D.h"

namespace bm {

Transform* RaycastHit2D::transform() const { return collider ? &collider->transform() : nullptr; }

}  // namespace bm
