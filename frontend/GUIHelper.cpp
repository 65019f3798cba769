#include "frontend/GUIHelper.h"

#include "platform/core/App.h"
#include "platform/gui/Gui.h"

namespace bm {

Rect GUIHelper::screenRect(int screenWidth, int screenHeight, float left, float top, float width, float height) {
    const float w = static_cast<float>(screenWidth);
    const float h = static_cast<float>(screenHeight);
    return Rect(left * w, top * h, width * w, height * h);
}

Rect GUIHelper::screenRect(App& app, float left, float top, float width, float height) {
    return screenRect(app.screen().width, app.screen().height, left, top, width, height);
}

float GUIHelper::sliderHelper(App& app, float left, float top, float width, float height, const std::string& labelString,
                              float& val, float minVal, float maxVal) {
    Gui& gui = app.gui();
    gui.Label(screenRect(app, left, top, width, height), labelString + std::to_string(static_cast<int>(val)) + " %");
    val = gui.HorizontalSlider(screenRect(app, left, top + 0.05f, width, height), val, minVal, maxVal);
    return val;
}

}  // namespace bm
