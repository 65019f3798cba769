#pragma once
// The desktop player's settings: mouse sensitivity, inverted vertical look, the key bindings, the
// field of view, the frame cap, vsync and the FPS counter. They live in the profile's plain store
// and take effect the moment they are set (and at start, with apply()). A stored value that is not
// a number, or out of range, reads as the default.
#include <span>

#include "platform/core/Ref.h"
#include "platform/input/KeyBindings.h"

namespace bm {

class App;

struct DesktopSettings {
    static constexpr const char* kMouseSensitivityKey = "MouseSensitivity";
    static constexpr const char* kInvertYKey = "InvertY";
    static constexpr const char* kShowFpsKey = "ShowFps";
    static constexpr float kDefaultSensitivity = 0.1f;  // "Mouse X" per pixel of motion
    static constexpr float kMinSensitivity = 0.02f;
    static constexpr float kMaxSensitivity = 0.5f;

    static constexpr const char* kFieldOfViewKey = "FieldOfView";
    static constexpr const char* kFrameCapKey = "FrameCap";
    static constexpr const char* kVsyncKey = "Vsync";
    static constexpr float kDefaultFieldOfView = 60.0f;  // vertical degrees, the camera's own default
    static constexpr float kMinFieldOfView = 50.0f;
    static constexpr float kMaxFieldOfView = 100.0f;
    // Frames per second the window is held to; 0 is no cap.
    static constexpr int kFrameCaps[] = {30, 60, 120, 144, 240, 0};
    static constexpr int kDefaultFrameCap = 60;

    float mouseSensitivity = kDefaultSensitivity;
    bool invertY = false;
    bool showFps = false;
    KeyBindings keys;
    float fieldOfView = kDefaultFieldOfView;
    int frameCap = kDefaultFrameCap;
    bool vsync = false;

    bool operator==(const DesktopSettings&) const = default;

    // The shortest time between two frames of the window the applied settings allow (0: none).
    static double frameInterval(App& app);
    // The player's view angle, for the cameras the player looks through.
    static float playerFieldOfView(App& app);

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
