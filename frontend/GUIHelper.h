#pragma once
// Screen-fraction rectangles for the immediate-mode menu screens, and a labelled slider.
#include <string>

#include "platform/math/Rect.h"

namespace bm {

class App;

class GUIHelper {
public:
    // (left x W, top x H, width x W, height x H) for the App's screen of W x H pixels.
    static Rect screenRect(App& app, float left, float top, float width, float height);
    static Rect screenRect(int screenWidth, int screenHeight, float left, float top, float width, float height);
    // Draws labelString + the value cut to a whole number + " %" at the rectangle, then a slider
    // from minVal to maxVal 0.05 of the screen lower; stores the slider's value in val and returns it.
    static float sliderHelper(App& app, float left, float top, float width, float height, const std::string& labelString,
                              float& val, float minVal, float maxVal);
};

}  // namespace bm
