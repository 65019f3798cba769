#include "frontend/DesktopSettings.h"

#include <cmath>

#include "frontend/FramesPerSecond.h"
#include "platform/core/App.h"
#include "platform/core/GameObject.h"
#include "platform/input/Input.h"
#include "platform/render/ScreenSettings.h"
#include "platform/store/PlainStore.h"

namespace bm {

namespace {
constexpr const char* kCounterName = "FPS Counter";

struct CounterState {
    Ref<GameObject> counter;
};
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
    if (w >= 640 && w <= 7680 && h >= 480 && h <= 4320) ScreenSettings::SetResolution(app, w, h, false);
    if (store.GetInt(kFullScreenKey, 0) == 1) ScreenSettings::setFullScreen(app, true);
}

DesktopSettings DesktopSettings::load(App& app) {
    PlainStore& store = app.plainStore();
    DesktopSettings s;
    const float sensitivity = store.GetFloat(kMouseSensitivityKey, kDefaultSensitivity);
    if (std::isfinite(sensitivity) && sensitivity >= kMinSensitivity && sensitivity <= kMaxSensitivity)
        s.mouseSensitivity = sensitivity;
    s.invertY = store.GetInt(kInvertYKey, 0) == 1;
    s.showFps = store.GetInt(kShowFpsKey, 0) == 1;
    return s;
}

void DesktopSettings::save(App& app) const {
    PlainStore& store = app.plainStore();
    store.SetFloat(kMouseSensitivityKey, mouseSensitivity);
    store.SetInt(kInvertYKey, invertY ? 1 : 0);
    store.SetInt(kShowFpsKey, showFps ? 1 : 0);
    apply(app);
}

void DesktopSettings::apply(App& app) const {
    Input& in = app.input();
    in.settings.mouseSensitivity = mouseSensitivity;
    in.settings.invertY = invertY;
    Ref<GameObject>& counter = app.state<CounterState>().counter;
    if (showFps && !counter) {
        GameObject& g = app.createObject(kCounterName);
        g.AddComponent<FramesPerSecond>();
        app.DontDestroyOnLoad(g);
        counter = &g;
    } else if (!showFps && counter) {
        app.Destroy(*counter);
        counter = nullptr;
    }
}

}  // namespace bm
