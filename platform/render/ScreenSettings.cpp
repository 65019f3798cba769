/*
 * Reads and changes the App's Screen struct and works out the lists of sizes a player can be
 * offered. The windowed size has two sources: while windowed it is the Screen's own size, and in
 * full screen it is the copy kept per App in WindowedState. Because windowedSize chooses between
 * them by the full screen flag, setFullScreen stores the copy before raising the flag and
 * toggleFullScreen reads it before lowering the flag.
 */
#include "platform/render/ScreenSettings.h"

#include <algorithm>

#include "platform/core/App.h"
#include "platform/input/Input.h"
#include "platform/render/Renderer.h"

namespace bm {

std::vector<Resolution> ScreenSettings::resolutions(App& app) {
    std::vector<Resolution> out;
    if (Renderer* r = app.system<Renderer>()) out = r->displayModes();
    // Also taken when a renderer exists but reports no modes, so the list is never empty.
    if (out.empty()) {
        out = {{800, 600, 60}, {1024, 768, 60}, {1280, 720, 60}, {1366, 768, 60}, {1600, 900, 60}, {1920, 1080, 60}};
        Resolution own{app.screen().width, app.screen().height, 60};
        if (std::find(out.begin(), out.end(), own) == out.end()) out.push_back(own);
    }
    std::sort(out.begin(), out.end(), [](Resolution a, Resolution b) {
        if (a.width != b.width) return a.width < b.width;
        if (a.height != b.height) return a.height < b.height;
        return a.refreshRate < b.refreshRate;
    });
    // unique drops only neighbouring repeats, which is why the sort above compares all three
    // fields. 1920 x 1080 at 60 and at 144 both stay.
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

std::vector<Resolution> ScreenSettings::windowSizes(App& app) {
    const std::vector<Resolution> modes = resolutions(app);
    int maxW = 0, maxH = 0;
    for (Resolution m : modes) {
        maxW = std::max(maxW, m.width);
        maxH = std::max(maxH, m.height);
    }
    std::vector<Resolution> out;
    // The rate is fixed at 60, so modes that differ only in refresh rate collapse into one window
    // size.
    auto add = [&](int w, int h) {
        const Resolution r{w, h, 60};
        if (std::find(out.begin(), out.end(), r) == out.end()) out.push_back(r);
    };
    // With a largest mode of 1920 x 1080 the first six pass; 2560 x 1080 fails on width.
    for (Resolution r : {Resolution{800, 600}, Resolution{1024, 768}, Resolution{1280, 720}, Resolution{1366, 768},
                         Resolution{1600, 900}, Resolution{1920, 1080}, Resolution{2560, 1080}, Resolution{2560, 1440},
                         Resolution{3440, 1440}, Resolution{3840, 2160}})
        if (r.width <= maxW && r.height <= maxH) add(r.width, r.height);
    for (Resolution m : modes) add(m.width, m.height);
    // Added without the fit test, so the size in use is listed even if it is larger than every
    // mode.
    const Resolution own = windowedSize(app);
    add(own.width, own.height);
    std::sort(out.begin(), out.end(), [](Resolution a, Resolution b) {
        return a.width != b.width ? a.width < b.width : a.height < b.height;
    });
    return out;
}

Resolution ScreenSettings::currentResolution(App& app) { return {app.screen().width, app.screen().height, 60}; }

bool ScreenSettings::SetResolution(App& app, int width, int height, bool fullScreen) {
    if (width < 1 || height < 1) {
        app.log().warning("screen: refused resolution " + std::to_string(width) + " x " + std::to_string(height));
        return false;
    }
    Screen& s = app.screen();
    s.width = width;
    s.height = height;
    s.fullScreen = fullScreen;
    // Without a window nothing writes the size back, so the GUI learns it here.
    if (!app.system<Renderer>()) app.input().pushScreenSize(width, height);
    return true;
}

namespace {
struct WindowedState {
    int width = 0;
    int height = 0;
};
}  // namespace

void ScreenSettings::setFullScreen(App& app, bool on) {
    Screen& s = app.screen();
    // Only the step from windowed to full screen stores the size. A repeated call with `on` would
    // otherwise replace it with the full screen size.
    if (on && !s.fullScreen) setWindowedSize(app, s.width, s.height);
    s.fullScreen = on;
}

void ScreenSettings::toggleFullScreen(App& app) {
    if (!fullScreen(app)) {
        setFullScreen(app, true);
        return;
    }
    // Must be read while the flag is still set; afterwards windowedSize would return the current,
    // full screen size.
    const Resolution back = windowedSize(app);
    setFullScreen(app, false);
    SetResolution(app, back.width, back.height, false);
}

Resolution ScreenSettings::windowedSize(App& app) {
    const WindowedState& w = app.state<WindowedState>();
    if (app.screen().fullScreen && w.width > 0 && w.height > 0) return {w.width, w.height, 60};
    if (!app.screen().fullScreen) return currentResolution(app);
    // Full screen with no stored size, as when SetResolution turned it on before any size was
    // stored.
    return {1280, 720, 60};
}

void ScreenSettings::setWindowedSize(App& app, int width, int height) {
    if (width < 1 || height < 1) return;
    WindowedState& w = app.state<WindowedState>();
    w.width = width;
    w.height = height;
}
bool ScreenSettings::fullScreen(App& app) { return app.screen().fullScreen; }
void ScreenSettings::lockCursor(App& app, bool locked) { app.screen().cursorLocked = locked; }
void ScreenSettings::setCursorVisible(App& app, bool visible) { app.screen().cursorVisible = visible; }

}  // namespace bm
