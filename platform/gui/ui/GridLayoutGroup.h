#pragma once
// Lays out the active children of its object in cells, row by row from the top-left, overriding
// their own placement. With a fixed column count the rows wrap after that many cells; otherwise as
// many columns fit as the width allows. With fitContentHeight the object grows downwards to hold
// every row (the content of a scroll container).
#include <vector>

#include "platform/core/Component.h"
#include "platform/gui/GuiStyle.h"
#include "platform/math/Rect.h"
#include "platform/math/Vector2.h"

namespace bm {

class GridLayoutGroup : public Component {
public:
    Vector2 cellSize{100.0f, 100.0f};
    Vector2 spacing;
    RectOffset padding;
    int fixedColumnCount = 0;  // 0: flexible
    bool fitContentHeight = false;

    int columns(float width) const;
    float preferredHeight(float width, int cellCount) const;
    // The cell rectangles (GUI, y down) of `count` cells in `area`.
    std::vector<Rect> cells(Rect area, int count) const;
};

}  // namespace bm
