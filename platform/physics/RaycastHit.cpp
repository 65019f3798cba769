/*
 * Resolves a hit's collider to its transform, or null without one.
 */
#include "platform/physics/RaycastHit.h"

#include "platform/core/GameObject.h"
#include "platform/physics/Collider.h"

namespace bm {

Transform* RaycastHit::transform() const { return collider ? &collider->transform() : nullptr; }

}  // namespace bm
