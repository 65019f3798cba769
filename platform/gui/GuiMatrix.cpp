/*
 * Converts points and rectangles between GUI units and screen pixels, and builds the matrices that
 * stretch or fit a reference canvas.
 */
#include "platform/gui/GuiMatrix.h"

#include <algorithm>

namespace bm {

GuiMatrix GuiMatrix::referenceCanvas(float refWidth, float refHeight, float screenWidth, float screenHeight) {
    GuiMatrix m;
    m.scale = {refWidth > 0.0f ? screenWidth / refWidth : 1.0f, refHeight > 0.0f ? screenHeight / refHeight : 1.0f};
    return m;
}

GuiMatrix GuiMatrix::fitCanvas(float refWidth, float refHeight, float screenWidth, float screenHeight) {
    if (refWidth <= 0.0f || refHeight <= 0.0f) return identity();
    // The smaller ratio keeps both axes on screen, and the leftover is halved to centre. For 1920
    // x 1080 on 1280 x 1024, k is 0.667, so the canvas is 1280 x 720 with 152 pixels above and
    // below.
    const float k = std::min(screenWidth / refWidth, screenHeight / refHeight);
    return TRS({(screenWidth - refWidth * k) * 0.5f, (screenHeight - refHeight * k) * 0.5f}, {k, k});
}

Rect GuiMatrix::apply(Rect r) const {
    Vector2 a = MultiplyPoint({r.x, r.y});
    return {a.x, a.y, r.width * scale.x, r.height * scale.y};
}

Vector2 GuiMatrix::inverseMultiplyPoint(Vector2 s) const {
    float x = scale.x != 0.0f ? (s.x - translation.x) / scale.x : 0.0f;
    float y = scale.y != 0.0f ? (s.y - translation.y) / scale.y : 0.0f;
    return {x, y};
}

bool GuiMatrix::isIdentity() const {
    return scale.x == 1.0f && scale.y == 1.0f && translation.x == 0.0f && translation.y == 0.0f;
}

}  // namespace bm
