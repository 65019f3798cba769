#pragma once
// The desktop player's settings: mouse sensitivity, inverted vertical look and the FPS counter. They
// live in the profile's plain store and take effect the moment they are set (and at start, with
// apply()). A stored value that is not a number, or out of range, reads as the default.
#include "platform/core/Ref.h"

namespace bm {

class App;

struct DesktopSettings {
    static constexpr const char* kMouseSensitivityKey = "MouseSensitivity";
    static constexpr const char* kInvertYKey = "InvertY";
    static constexpr const char* kShowFpsKey = "ShowFps";
    static constexpr float kDefaultSensitivity = 0.1f;  // "Mouse X" per pixel of motion
    static constexpr float kMinSensitivity = 0.02f;
    static constexpr float kMaxSensitivity = 0.5f;

    float mouseSensitivity = kDefaultSensitivity;
    bool invertY = false;
    bool showFps = false;

    // The window mode and the window's size, kept between runs.
    static constexpr const char* kFullScreenKey = "FullScreen";
    static constexpr const char* kWindowWidthKey = "WindowWidth";
    static constexpr const char* kWindowHeightKey = "WindowHeight";
    // Writes the current mode and windowed size to the profile (done when the game stops).
    static void rememberScreen(App& app);
    // Applies the stored mode and size; a stored size outside 640 x 480 to 7680 x 4320 is ignored.
    static void restoreScreen(App& app);

    static DesktopSettings load(App& app);
    // Stores and applies.
    void save(App& app) const;
    // Puts the settings into the App's input and shows or hides the FPS counter (one object that
    // survives scene loads).
    void apply(App& app) const;
};

}  // namespace bm
