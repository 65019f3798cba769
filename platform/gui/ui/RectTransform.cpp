/*
 * Converts anchors, pivot and offsets into a rectangle inside a given parent.
 */
#include "platform/gui/ui/RectTransform.h"

namespace bm {

Rect RectTransform::placeIn(Rect p) const {
    // Anchor box in the parent, y up from the parent's bottom edge.
    float ax0 = anchorMin.x * p.width, ax1 = anchorMax.x * p.width;
    float ay0 = anchorMin.y * p.height, ay1 = anchorMax.y * p.height;
    Vector2 size{ax1 - ax0 + sizeDelta.x, ay1 - ay0 + sizeDelta.y};
    Vector2 at{ax0 + (ax1 - ax0) * pivot.x + anchoredPosition.x, ay0 + (ay1 - ay0) * pivot.y + anchoredPosition.y};
    float x0 = at.x - pivot.x * size.x;
    float y0 = at.y - pivot.y * size.y;
    // Flips to y down: a box 30 high, centred in a parent 100 high, has y0 = 35 and so starts at
    // 100 - (35 + 30) = 35.
    return {p.x + x0, p.y + p.height - (y0 + size.y), size.x, size.y};
}

Rect RectTransform::rect(Rect parentGui) const {
    Rect r = placeIn(parentGui);
    return {-pivot.x * r.width, -pivot.y * r.height, r.width, r.height};
}

}  // namespace bm
