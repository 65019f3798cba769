/*
 * Turns the head bone from its current rotation towards the target, by the share that weight
 * gives.
 */
#include "match/HeadLook.h"

#include <algorithm>

#include "platform/core/GameObject.h"

namespace bm {

void HeadLook::LateUpdate() {
    GameObject* h = head.get();
    GameObject* t = target.get();
    if (!h || !t) return;
    const Vector3 toTarget = t->transform().position() - h->transform().position();
    // Closer than 0.0001 units, the offset gives no usable direction.
    if (toTarget.sqrMagnitude() < 1e-8f) return;
    const Quaternion look = Quaternion::LookRotation(toTarget);
    h->transform().setRotation(Quaternion::Slerp(h->transform().rotation(), look, std::clamp(weight, 0.0f, 1.0f)));
}

}  // namespace bm
