/*
 * Places the strip's active children in a row and copies local positions into the UI rectangles of
 * those objects that have one.
 */
#include "profile/RollStripLayout.h"

#include "platform/core/GameObject.h"
#include "platform/gui/ui/RectTransform.h"

namespace bm {

void RollStripLayout::Arrange() {
    GameObject& strip = gameObject();
    if (auto* rt = strip.GetComponent<RectTransform>())
        rt->anchoredPosition = Vector2(strip.transform().localPosition.x, strip.transform().localPosition.y);
    int i = 0;
    for (auto& child : strip.children()) {
        // Skipped children leave no gap, because i counts only placed ones: with the middle of
        // three inactive, the others sit at 0 and 160 for a spacing of 160.
        if (!child->activeSelf() || child->isDestroyed()) continue;
        Vector3& p = child->transform().localPosition;
        p = Vector3(static_cast<float>(i) * spacing, 0.0f, 0.0f);
        if (auto* rt = child->GetComponent<RectTransform>()) rt->anchoredPosition = Vector2(p.x, p.y);
        ++i;
    }
}

}  // namespace bm
