#pragma once
// The GUI matrix: a 2D scale then translation from GUI coordinates to screen pixels (both y down),
// which is all the game uses it for (a 1920 x 1080 reference canvas stretched over any screen).
// screen = gui * scale + translation.
#include "platform/math/Rect.h"
#include "platform/math/Vector2.h"

namespace bm {

struct GuiMatrix {
    Vector2 scale{1.0f, 1.0f};
    Vector2 translation{0.0f, 0.0f};

    static constexpr GuiMatrix identity() { return {}; }
    static constexpr GuiMatrix TRS(Vector2 translation, Vector2 scale) { return {scale, translation}; }
    // The matrix that maps a reference canvas of refWidth x refHeight onto a screen of the given size.
    static GuiMatrix referenceCanvas(float refWidth, float refHeight, float screenWidth, float screenHeight);
    // The same canvas at one scale for both axes, the largest at which all of it is on screen,
    // centred: text keeps its proportions at any aspect ratio.
    static GuiMatrix fitCanvas(float refWidth, float refHeight, float screenWidth, float screenHeight);

    Vector2 MultiplyPoint(Vector2 p) const { return {p.x * scale.x + translation.x, p.y * scale.y + translation.y}; }
    Rect apply(Rect r) const;
    // Screen pixels back to GUI coordinates; a zero scale maps everything to the origin.
    Vector2 inverseMultiplyPoint(Vector2 screen) const;
    bool isIdentity() const;
};

constexpr bool operator==(const GuiMatrix& a, const GuiMatrix& b) {
    return a.scale == b.scale && a.translation == b.translation;
}

}  // namespace bm
