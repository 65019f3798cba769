/*
 * Moves the player's settings between the plain store, a DesktopSettings value and the running
 * game. load checks what it reads, save writes everything back and then calls apply, and apply
 * hands the values to the input, the renderer and two states kept in the App. frameInterval and
 * playerFieldOfView read that applied state, so they give the defaults until the first apply. The
 * window's mode and size take a separate path through rememberScreen and restoreScreen.
 */
#include "frontend/DesktopSettings.h"

#include <cmath>

#include "frontend/FramesPerSecond.h"
#include "platform/core/App.h"
#include "platform/core/GameObject.h"
#include "platform/input/Input.h"
#include "platform/render/Renderer.h"
#include "platform/render/ScreenSettings.h"
#include "platform/store/PlainStore.h"

namespace bm {

namespace {
constexpr const char* kCounterName = "FPS Counter";

// Kept in the App so that a later apply, on another DesktopSettings value, finds the counter made
// earlier.
struct CounterState {
    Ref<GameObject> counter;
};

// What the frame loop and the player's camera read of the applied settings.
struct AppliedView {
    float fieldOfView = DesktopSettings::kDefaultFieldOfView;
    int frameCap = DesktopSettings::kDefaultFrameCap;
};

// Only exact matches pass: 60 and 0 do, 75 does not.
bool knownFrameCap(int cap) {
    for (int c : DesktopSettings::kFrameCaps)
        if (c == cap) return true;
    return false;
}
}  // namespace

void DesktopSettings::rememberScreen(App& app) {
    PlainStore& store = app.plainStore();
    const Resolution windowed = ScreenSettings::windowedSize(app);
    store.SetInt(kFullScreenKey, ScreenSettings::fullScreen(app) ? 1 : 0);
    store.SetInt(kWindowWidthKey, windowed.width);
    store.SetInt(kWindowHeightKey, windowed.height);
}

void DesktopSettings::restoreScreen(App& app) {
    PlainStore& store = app.plainStore();
    const int w = store.GetInt(kWindowWidthKey, 0);
    const int h = store.GetInt(kWindowHeightKey, 0);
    // Missing entries read as 0 and fail the range check, so a first run keeps its window size.
    // Both sides must be in range for either to be used.
    if (w >= 640 && w <= 7680 && h >= 480 && h <= 4320) ScreenSettings::SetResolution(app, w, h, false);
    // Comes after the size, because the call above asks for windowed mode.
    if (store.GetInt(kFullScreenKey, 0) == 1) ScreenSettings::setFullScreen(app, true);
}

double DesktopSettings::frameInterval(App& app) {
    const int cap = app.state<AppliedView>().frameCap;
    // A cap of 60 gives about 0.0167 s; a cap of 0 must not reach the division.
    return cap > 0 ? 1.0 / cap : 0.0;
}

float DesktopSettings::playerFieldOfView(App& app) { return app.state<AppliedView>().fieldOfView; }

DesktopSettings DesktopSettings::load(App& app) {
    PlainStore& store = app.plainStore();
    DesktopSettings s;
    const float sensitivity = store.GetFloat(kMouseSensitivityKey, kDefaultSensitivity);
    // Both limits are allowed. A stored 0.7 lies above the maximum of 0.5, so the default 0.1
    // stays.
    if (std::isfinite(sensitivity) && sensitivity >= kMinSensitivity && sensitivity <= kMaxSensitivity)
        s.mouseSensitivity = sensitivity;
    s.invertY = store.GetInt(kInvertYKey, 0) == 1;
    s.showFps = store.GetInt(kShowFpsKey, 0) == 1;
    // Each stored key binds its action; unknown or unbindable values keep the default. Binding swaps,
    // so an edited profile that gives two actions one key still leaves every key one action.
    for (const KeyAction& action : keyActions()) {
        const int key = store.GetInt(std::string(action.storeKey), static_cast<int>(action.defaultKey));
        // The range is checked before the cast, so no number outside the key codes becomes a
        // KeyCode. If two actions store each other's default key, the first bind swaps both and
        // the second changes nothing.
        if (key > 0 && key < kKeyCodeCount) s.keys.bind(action.defaultKey, static_cast<KeyCode>(key));
    }
    const float fov = store.GetFloat(kFieldOfViewKey, kDefaultFieldOfView);
    if (std::isfinite(fov) && fov >= kMinFieldOfView && fov <= kMaxFieldOfView) s.fieldOfView = fov;
    const int cap = store.GetInt(kFrameCapKey, kDefaultFrameCap);
    if (knownFrameCap(cap)) s.frameCap = cap;
    s.vsync = store.GetInt(kVsyncKey, 0) == 1;
    return s;
}

void DesktopSettings::save(App& app) const {
    PlainStore& store = app.plainStore();
    store.SetFloat(kMouseSensitivityKey, mouseSensitivity);
    store.SetInt(kInvertYKey, invertY ? 1 : 0);
    store.SetInt(kShowFpsKey, showFps ? 1 : 0);
    for (const KeyAction& action : keyActions())
        store.SetInt(std::string(action.storeKey), static_cast<int>(keys.key(action.defaultKey)));
    store.SetFloat(kFieldOfViewKey, fieldOfView);
    store.SetInt(kFrameCapKey, frameCap);
    store.SetInt(kVsyncKey, vsync ? 1 : 0);
    apply(app);
}

void DesktopSettings::apply(App& app) const {
    Input& in = app.input();
    in.settings.mouseSensitivity = mouseSensitivity;
    in.settings.invertY = invertY;
    // Replaces the whole set of bindings, so no earlier binding outlives a reset.
    in.bindings() = keys;
    AppliedView& view = app.state<AppliedView>();
    view.fieldOfView = fieldOfView;
    view.frameCap = frameCap;
    // Without a renderer the vsync choice is skipped and the rest still applies.
    if (Renderer* renderer = app.system<Renderer>()) renderer->setVsync(vsync);
    Ref<GameObject>& counter = app.state<CounterState>().counter;
    // Acts only when the wish and the present state differ, so repeated calls never stack up
    // counters.
    if (showFps && !counter) {
        GameObject& g = app.createObject(kCounterName);
        g.AddComponent<FramesPerSecond>();
        app.DontDestroyOnLoad(g);
        counter = &g;
    } else if (!showFps && counter) {
        app.Destroy(*counter);
        // Cleared so that switching the readout on again creates a new object.
        counter = nullptr;
    }
}

}  // namespace bm
