/*
 * Draws the graphics page of the options screen and applies its changes as they are made. Each
 * drawGUI call reads the current state again, lays out rows 0 to 7 through GUIHelper, and acts on
 * whichever control reports a change. Quality and screen changes go straight to their settings
 * classes. Frame cap, vsync and field of view are edited in a local DesktopSettings copy, which is
 * saved at the end of the call if it differs from what was loaded.
 */
#include "frontend/GraphicsState.h"

#include <algorithm>
#include <string>

#include "frontend/DesktopSettings.h"
#include "frontend/GUIHelper.h"
#include "platform/core/App.h"
#include "platform/gui/Gui.h"
#include "platform/render/QualitySettings.h"
#include "platform/render/ScreenSettings.h"

namespace bm {

namespace {

std::string sizeText(Resolution r) { return std::to_string(r.width) + " x " + std::to_string(r.height); }

// The next (step 1) or previous (step -1) size of the list from `now`, which need not be in it.
Resolution stepSize(const std::vector<Resolution>& sizes, Resolution now, int step) {
    if (sizes.empty()) return now;
    const auto area = [](Resolution r) { return static_cast<long>(r.width) * r.height; };
    if (step > 0) {
        for (Resolution r : sizes)
            if (area(r) > area(now) || (area(r) == area(now) && r.width > now.width)) return r;
        return sizes.back();
    }
    for (auto it = sizes.rbegin(); it != sizes.rend(); ++it)
        if (area(*it) < area(now) || (area(*it) == area(now) && it->width < now.width)) return *it;
    return sizes.front();
}

}  // namespace

GraphicsState::GraphicsState() { on("drawGUI", &GraphicsState::drawGUI); }

void GraphicsState::drawGUI() {
    App& a = app();
    Gui& g = gui();
    const Vector2 page = GUIHelper::optionPage(a, transform().position(), offset, graphicsSTR);
    const float left = page.x;
    const float top = page.y;
    auto row = [&](int i, float x, float width) { return GUIHelper::optionRow(a, left, top, i, x, width); };
    constexpr float kValueX = 0.2f, kValueW = 0.18f;

    g.Label(row(0, 0, 0.38f), "Graphics Quality: " + QualitySettings::current(a).name);
    if (g.Button(row(1, 0.04f, graphicButtonSize.x), increaseQualitySTR)) QualitySettings::IncreaseLevel(a);
    if (g.Button(row(1, 0.2f, graphicButtonSize.x), decreaseQualitySTR)) QualitySettings::DecreaseLevel(a);

    // The window's size (kept for when full screen is left) and the mode: both take effect at once
    // and are stored at once.
    const Resolution windowed = ScreenSettings::windowedSize(a);
    g.Label(row(2, 0, 0.15f), "Window");
    int step = 0;
    if (g.Button(row(2, 0.15f, 0.035f), "<")) step = -1;
    g.Label(row(2, 0.19f, 0.15f), sizeText(windowed));
    if (g.Button(row(2, 0.345f, 0.035f), ">")) step = 1;
    if (step != 0) {
        const Resolution next = stepSize(ScreenSettings::windowSizes(a), windowed, step);
        // In full screen only the remembered window size changes, so the display stays as it is;
        // in a window the new size is applied directly.
        if (ScreenSettings::fullScreen(a)) ScreenSettings::setWindowedSize(a, next.width, next.height);
        else ScreenSettings::SetResolution(a, next.width, next.height, false);
        DesktopSettings::rememberScreen(a);
    }
    g.Label(row(3, 0, kValueX), "Mode");
    if (g.Button(row(3, kValueX, kValueW), ScreenSettings::fullScreen(a) ? "Full screen" : "Windowed")) {
        ScreenSettings::toggleFullScreen(a);
        DesktopSettings::rememberScreen(a);
    }

    DesktopSettings s = DesktopSettings::load(a);
    const DesktopSettings before = s;
    g.Label(row(4, 0, kValueX), "Frame cap");
    if (g.Button(row(4, kValueX, kValueW), s.frameCap > 0 ? std::to_string(s.frameCap) + " FPS" : "None")) {
        const auto* caps = std::begin(DesktopSettings::kFrameCaps);
        const auto* end = std::end(DesktopSettings::kFrameCaps);
        const auto* at = std::find(caps, end, s.frameCap);
        // Steps to the next cap and wraps from the last to the first; a stored cap that is not in
        // the list also restarts at the first.
        s.frameCap = (at == end || at + 1 == end) ? *caps : *(at + 1);
    }
    g.Label(row(5, 0, kValueX), "Vsync");
    if (g.Button(row(5, kValueX, kValueW), s.vsync ? "ON" : "OFF")) s.vsync = !s.vsync;
    // Adding 0.5 before the cut rounds the label, so 59.6 reads 60; the slider keeps the fraction.
    g.Label(row(6, 0, 0.38f), "Field of view: " + std::to_string(static_cast<int>(s.fieldOfView + 0.5f)));
    s.fieldOfView = g.HorizontalSlider(row(7, 0, 0.38f), s.fieldOfView, DesktopSettings::kMinFieldOfView,
                                       DesktopSettings::kMaxFieldOfView);
    // The copy is lost when the call ends, so this save is what keeps an edit. The comparison
    // avoids a write on every repaint.
    if (g.isRepaint() && !(s == before)) s.save(a);
}

}  // namespace bm
