/*
 * Draws the volume slider and stores its value. Start loads the setting once into musicVolume,
 * which drawGUI then passes through the slider and writes back on each pass, replacing a value set
 * elsewhere meanwhile.
 */
#include "frontend/AudioState.h"

#include "frontend/AudioManager.h"
#include "frontend/AudioVolume.h"
#include "frontend/GUIHelper.h"
#include "platform/core/App.h"
#include "platform/gui/Gui.h"
#include "platform/store/PlainStore.h"

namespace bm {

AudioState::AudioState() { on("drawGUI", &AudioState::drawGUI); }

void AudioState::Start() { musicVolume = app().plainStore().GetFloat(AudioVolume::kVolumeKey, 1.0f) * 100.0f; }

void AudioState::drawGUI() {
    App& a = app();
    Gui& g = gui();
    const Vector3 p = transform().position();
    const float left = p.x + offset.x;
    const float top = p.y + offset.y;
    const Rect box = GUIHelper::screenRect(a, left + MenuConstants::OPTION_MENU_OFFSET, top, 0.45f, 0.625f);
    for (int i = 0; i < repeatBoxTimes; ++i) g.Box(box, "");
    g.Box(box, audioMenuSTR);
    const float result = GUIHelper::sliderHelper(a, left + 0.525f, top + 0.1f, 0.25f, 0.3f, "Volume: ", musicVolume, 0.0f, 100.0f);
    musicVolume = result;
    // The slider works in percent and the store in fractions: 50 is stored as 0.5, which Start
    // turns back into 50.
    a.plainStore().SetFloat(AudioVolume::kVolumeKey, result * 0.01f);
    AudioManager::setVolume(a, ChannelGroup::MASTER, result * 0.01f);
}

}  // namespace bm
