/*
 * Flips one flag on a key press and derives the time scale, fixed step and sound pitch from it;
 * OnGUI only displays that flag.
 */
#include "character/SlowMotionEffect.h"

#include "platform/audio/AudioSource.h"
#include "platform/core/App.h"
#include "platform/gui/Gui.h"
#include "platform/input/Input.h"

namespace bm {

SlowMotionEffect::SlowMotionEffect(const SlowMotionEffect& other) = default;

void SlowMotionEffect::Update() {
    if (app().time().paused() || !app().input().GetKeyDown(KeyCode::Q)) return;
    slowMotion = !slowMotion;
    const float pitch = slowMotion ? slowTimeTo : 1.0f;
    // Rebuilt at each toggle, so the list holds just the sources found at the latest press.
    audios.clear();
    for (AudioSource* s : app().FindObjectsOfType<AudioSource>()) {
        audios.push_back(s);
        s->pitch = pitch;
    }
    Time& time = app().time();
    // Switching off writes fixed normal values, not saved ones, so a time scale set elsewhere
    // before slow motion began does not come back.
    time.timeScale = slowMotion ? slowTimeTo : 1.0f;
    time.fixedDeltaTime = slowMotion ? kSlowFixedStep : kNormalFixedStep;
}

void SlowMotionEffect::OnGUI() {
    Gui& g = gui();
    // Without a skin of its own the box uses whichever one is current.
    if (guiSkin) g.skin = guiSkin;
    g.color = Color::white();
    // Above the health and ammunition boxes, clear of the reward button and the kill feed at the
    // top right.
    g.Box(Rect(static_cast<float>(app().screen().width - 220), static_cast<float>(app().screen().height - 90), 210, 30),
          std::string("Slow Mo: ") + (slowMotion ? "True" : "False"));
}

}  // namespace bm
