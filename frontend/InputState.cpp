/*
 * Draws the controls page of the options screen in one of two forms chosen by isMobile(). The
 * phone form flips a stored integer between two control schemes. The desktop form edits a
 * DesktopSettings copy loaded on each call, saves it on a repaint if one of its three settings
 * changed, and lists the key help below.
 */
#include "frontend/InputState.h"

#include <cstdio>

#include "frontend/DesktopSettings.h"
#include "frontend/GUIHelper.h"
#include "platform/core/App.h"
#include "platform/gui/Gui.h"
#include "platform/store/PlainStore.h"

namespace bm {

InputState::InputState() { on("drawGUI", &InputState::drawGUI); }

// An explicit mobilePlatform value wins; the build's platform only supplies the default when none
// is set.
bool InputState::isMobile() const {
#if defined(__ANDROID__) || (defined(__APPLE__) && defined(TARGET_OS_IPHONE) && TARGET_OS_IPHONE)
    return mobilePlatform.value_or(true);
#else
    return mobilePlatform.value_or(false);
#endif
}

void InputState::drawGUI() {
    App& a = app();
    Gui& g = gui();
    const Vector2 page = GUIHelper::optionPage(a, transform().position(), offset, inputMenuSTR);
    const float left = page.x;
    const float top = page.y;
    if (isMobile()) {
        PlainStore& store = a.plainStore();
        const Rect button = GUIHelper::screenRect(a, left + 0.5f, top + 0.1f, 0.3f, 0.1f);
        // The button names the scheme in use, and pressing it stores the other one. A stored value
        // other than 0 or 1 draws no button.
        const int scheme = store.GetInt(kControlsKey);
        if (scheme == 0) {
            if (g.Button(button, "Tilt Controls")) store.SetInt(kControlsKey, 1);
        } else if (scheme == 1) {
            if (g.Button(button, "Touch Controls")) store.SetInt(kControlsKey, 0);
        }
        return;
    }
    // The desktop page: the settings a mouse player changes, applied and stored at once.
    DesktopSettings s = DesktopSettings::load(a);
    const DesktopSettings before = s;
    // A negative width selects the value column: 0.2 further right and 0.18 wide. Rows are 0.06
    // apart, so row 2 starts at top + 0.20.
    auto row = [&](int i, float width) {
        return GUIHelper::screenRect(a, left + 0.475f + (width < 0 ? 0.2f : 0.0f), top + 0.08f + 0.06f * static_cast<float>(i),
                                     width < 0 ? 0.18f : width, 0.055f);
    };
    char value[48];
    // Shown at ten times the stored value, so 0.25 reads 2.50.
    std::snprintf(value, sizeof value, "Mouse sensitivity: %.2f", static_cast<double>(s.mouseSensitivity * 10.0f));
    g.Label(row(0, 0.4f), value);
    s.mouseSensitivity = g.HorizontalSlider(row(1, 0.38f), s.mouseSensitivity, DesktopSettings::kMinSensitivity,
                                            DesktopSettings::kMaxSensitivity);
    g.Label(row(2, 0.2f), "Invert Y");
    if (g.Button(row(2, -1), s.invertY ? "ON" : "OFF")) s.invertY = !s.invertY;
    g.Label(row(3, 0.2f), "FPS counter");
    if (g.Button(row(3, -1), s.showFps ? "ON" : "OFF")) s.showFps = !s.showFps;
    for (std::size_t i = 0; i < controls.size(); ++i) g.Label(row(4 + static_cast<int>(i), 0.4f), controls[i]);
    if (g.isRepaint() && (s.mouseSensitivity != before.mouseSensitivity || s.invertY != before.invertY ||
                          s.showFps != before.showFps))
        s.save(a);
}

}  // namespace bm
