/*
 * Copies the volumes kept by AudioManager into the App's mixer, reading all of them again on each
 * call, so no state is held here.
 */
#include "frontend/AudioChannels.h"

#include <memory>

#include "frontend/AudioManager.h"
#include "platform/audio/AudioSystem.h"
#include "platform/core/App.h"

namespace bm {

AudioChannels& AudioChannels::install(App& app) {
    if (AudioChannels* existing = app.system<AudioChannels>()) return *existing;
    return app.addSystem(std::make_unique<AudioChannels>());
}

void AudioChannels::apply(App& app) {
    AudioSystem* audio = app.system<AudioSystem>();
    if (!audio) return;
    AudioMixer& mixer = audio->mixer();
    mixer.setMasterVolume(AudioManager::getVolume(app, ChannelGroup::MASTER));
    const float sfx = AudioManager::getVolume(app, ChannelGroup::SFX);
    // Channel 0 is free for this although MASTER's number is 0: mixerChannel puts MASTER sources
    // on channel 7.
    mixer.setChannelVolume(0, sfx);
    for (ChannelGroup cg : {ChannelGroup::SFX, ChannelGroup::DIALOG, ChannelGroup::MUSIC})
        mixer.setChannelVolume(static_cast<int>(cg), AudioManager::getVolume(app, cg));
}

}  // namespace bm
