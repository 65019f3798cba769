#pragma once
// Screen-fraction rectangles for the immediate-mode menu screens, and a labelled slider.
#include <string>

#include "platform/math/Rect.h"
#include "platform/math/Vector2.h"
#include "platform/math/Vector3.h"

namespace bm {

class App;

class GUIHelper {
public:
    // (left x W, top x H, width x W, height x H) for the App's screen of W x H pixels.
    static Rect screenRect(App& app, float left, float top, float width, float height);
    static Rect screenRect(int screenWidth, int screenHeight, float left, float top, float width, float height);
    // Draws labelString + the value cut to a whole number + " %" at the rectangle, then a slider
    // from minVal to maxVal 0.05 of the screen lower; stores the slider's value in val and returns it.
    // Draws an option sub-screen's box with its title beside the options box and returns the
    // page's (left, top) as screen fractions, for optionRow.
    static Vector2 optionPage(App& app, Vector3 position, Vector2 offset, const std::string& title);
    // Row `row` of an option sub-screen whose box starts at (left, top): `x` and `width` are
    // fractions of the screen from the page's first column.
    static Rect optionRow(App& app, float left, float top, int row, float x, float width);
    static float sliderHelper(App& app, float left, float top, float width, float height, const std::string& labelString,
                              float& val, float minVal, float maxVal);
};

}  // namespace bm
