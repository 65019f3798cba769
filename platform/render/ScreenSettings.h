#pragma once
// Screen, resolution and cursor settings. The App's Screen struct is the state: the game changes
// it through these calls (or directly), and the window back-end, when there is one, applies the
// change at the start of the next frame and writes back what the window really got. Headless Apps
// keep the values, so the game's options screens behave the same without a window.
#include <string>
#include <vector>

namespace bm {

class App;

struct Resolution {
    int width = 0;
    int height = 0;
    int refreshRate = 60;
};

constexpr bool operator==(Resolution a, Resolution b) {
    return a.width == b.width && a.height == b.height && a.refreshRate == b.refreshRate;
}

class ScreenSettings {
public:
    // The display's modes, smallest first, without repeats. Headless Apps report the common
    // desktop sizes up to 1920 x 1080 and their own screen size.
    static std::vector<Resolution> resolutions(App& app);
    static Resolution currentResolution(App& app);
    // The window sizes a player can choose, smallest first: the common desktop sizes and the
    // display's modes that fit on the largest display mode, and the window's own size.
    static std::vector<Resolution> windowSizes(App& app);
    // Sizes below 1 x 1 are refused.
    static bool SetResolution(App& app, int width, int height, bool fullScreen);
    static void setFullScreen(App& app, bool on);
    static bool fullScreen(App& app);
    // Full screen on or off (the desktop's size, with or without a window manager); leaving it
    // gives back the window's size from before.
    static void toggleFullScreen(App& app);
    // The window's size while not full screen: the current one, or the one full screen left.
    static Resolution windowedSize(App& app);
    static void setWindowedSize(App& app, int width, int height);
    // Locked: the cursor stays in the window and mouse motion is relative (first-person look).
    static void lockCursor(App& app, bool locked);
    static void setCursorVisible(App& app, bool visible);
};

}  // namespace bm
