/*
 * Turns fractions of the screen into pixel rectangles and draws the pieces that option pages
 * share. optionPage draws the titled box and returns the page's corner, still in fractions, from
 * which a caller places its rows with optionRow.
 */
#include "frontend/GUIHelper.h"

#include "frontend/MenuConstants.h"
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

Vector2 GUIHelper::optionPage(App& app, Vector3 position, Vector2 offset, const std::string& title) {
    const float left = position.x + offset.x;
    const float top = position.y + offset.y;
    const Rect box = screenRect(app, left + MenuConstants::OPTION_MENU_OFFSET, top, 0.45f, 0.625f);
    app.gui().Box(box, "");
    app.gui().Box(box, title);
    // The corner leaves out OPTION_MENU_OFFSET, so callers add their own horizontal distance.
    return {left, top};
}

Rect GUIHelper::optionRow(App& app, float left, float top, int row, float x, float width) {
    // Rows are 0.065 apart and 0.055 high, leaving a gap of 0.01; row 2 starts at top + 0.21.
    return screenRect(app, left + 0.475f + x, top + 0.08f + 0.065f * static_cast<float>(row), width, 0.055f);
}

float GUIHelper::sliderHelper(App& app, float left, float top, float width, float height, const std::string& labelString,
                              float& val, float minVal, float maxVal) {
    Gui& gui = app.gui();
    // The cast cuts off the fraction, so 79.9 shows as "79 %". The label is drawn before the
    // slider and shows the value from before this pass's drag.
    gui.Label(screenRect(app, left, top, width, height), labelString + std::to_string(static_cast<int>(val)) + " %");
    val = gui.HorizontalSlider(screenRect(app, left, top + 0.05f, width, height), val, minVal, maxVal);
    return val;
}

}  // namespace bm
