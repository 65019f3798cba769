#pragma once
// The rectangle of a UI element, placed in its parent's rectangle as engines do: anchors are
// fractions of the parent (x from the left, y from the bottom); the element's pivot sits at
// anchoredPosition from the anchor point (the pivot's blend of the anchor corners), and its size is
// the anchor box's size plus sizeDelta. So anchors (0.5, 0.5) with sizeDelta (160, 30) give a
// 160 x 30 box centred in the parent, and anchors (0, 0)-(1, 1) with sizeDelta 0 fill it.
// Units are canvas units; y grows upwards here and downwards in the GUI rectangles it hands out.
#include "platform/core/Component.h"
#include "platform/math/Rect.h"
#include "platform/math/Vector2.h"

namespace bm {

class RectTransform : public Component {
public:
    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};
    Vector2 pivot{0.5f, 0.5f};
    Vector2 anchoredPosition;
    Vector2 sizeDelta{100.0f, 100.0f};

    // Places the element in a parent's GUI rectangle (canvas units, y down).
    Rect placeIn(Rect parentGui) const;
    // The element's own rectangle relative to its pivot, y up (as engines report rect).
    Rect rect(Rect parentGui) const;

    void setAnchors(Vector2 min, Vector2 max) {
        anchorMin = min;
        anchorMax = max;
    }
    // Stretches over the whole parent.
    void fill() {
        anchorMin = {0, 0};
        anchorMax = {1, 1};
        sizeDelta = {0, 0};
        anchoredPosition = {0, 0};
    }
};

}  // namespace bm
