#include "frontend/FramesPerSecond.h"

#include <cstdio>

#include "platform/core/App.h"
#include "platform/gui/Gui.h"

namespace bm {

void FramesPerSecond::Start() { timeleft = updateInterval; }

void FramesPerSecond::Update() {
    const float dt = app().time().deltaTime;
    // A paused frame has no duration; dividing by it would put an infinity or NaN in the average.
    if (dt <= 0.0f) return;
    timeleft -= dt;
    accum += app().time().timeScale / dt;
    ++frames;
    if (timeleft <= 0.0f) {
        char text[32];
        std::snprintf(text, sizeof text, "%.2f", accum / static_cast<float>(frames));
        fps = text;
        accum = 0.0f;
        frames = 0;
        timeleft = updateInterval;
    }
}

void FramesPerSecond::OnGUI() {
    Gui& g = gui();
    g.skin = guiStyle;
    g.Label(Rect(static_cast<float>(app().screen().width) - 70.0f, 35.0f, 60.0f, 30.0f), fps);
}

}  // namespace bm
