/*
 * Turns a width and an item count into a grid. The column count drives both the height and the
 * cell rectangles, so the two agree only when they are given the same width.
 */
#include "platform/gui/ui/GridLayoutGroup.h"

#include <algorithm>
#include <cmath>

namespace bm {

int GridLayoutGroup::columns(float width) const {
    if (fixedColumnCount > 0) return fixedColumnCount;
    float inner = width - static_cast<float>(padding.horizontal());
    float step = cellSize.x + spacing.x;
    if (step <= 0) return 1;
    // Each column but the last carries a gap, hence the added spacing: an inner width of 320 with
    // cells of 100 and spacing 10 gives 330 / 110 = 3.
    return std::max(1, static_cast<int>(std::floor((inner + spacing.x) / step)));
}

float GridLayoutGroup::preferredHeight(float width, int count) const {
    int cols = columns(width);
    int rows = count > 0 ? (count + cols - 1) / cols : 0;
    float h = rows > 0 ? rows * cellSize.y + (rows - 1) * spacing.y : 0.0f;
    return h + static_cast<float>(padding.vertical());
}

std::vector<Rect> GridLayoutGroup::cells(Rect area, int count) const {
    std::vector<Rect> out;
    int cols = columns(area.width);
    for (int i = 0; i < count; ++i) {
        int c = i % cols, r = i / cols;
        out.push_back({area.x + padding.left + c * (cellSize.x + spacing.x), area.y + padding.top + r * (cellSize.y + spacing.y),
                       cellSize.x, cellSize.y});
    }
    return out;
}

}  // namespace bm
