/*
 * Owns the mixer, opens an SDL device for it when allowed, and ties enabled sources to the frame
 * loop. Each frame pushes the registered sources' settings to their voices; SDL's thread then
 * pulls samples through the callback or, without a device, the frame itself advances the voices.
 */
#include "platform/audio/AudioSystem.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

#include "platform/audio/AudioSource.h"
#include "platform/core/App.h"

namespace bm {

AudioSystem::AudioSystem(int frequency) : mixer_(frequency) {}

AudioSystem::~AudioSystem() {
    // Closing the device ends the callbacks, which use this object's mixer, before that mixer is
    // destroyed.
    if (device_) {
        SDL_CloseAudioDevice(device_);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    // Sources may outlive the system, so they drop their pointers to it.
    for (AudioSource* s : sources_) s->detachSystem();
}

AudioSystem& installAudio(App& app, const AudioOptions& o) {
    if (AudioSystem* existing = app.system<AudioSystem>()) return *existing;
    std::unique_ptr<AudioSystem> sys(new AudioSystem(o.frequency));
    if (o.device && !app.options().headless) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
            SDL_AudioSpec want{}, have{};
            want.freq = o.frequency;
            want.format = AUDIO_F32SYS;
            want.channels = 2;
            want.samples = 1024;
            want.callback = &AudioSystem::callback;
            want.userdata = sys.get();
            // Format and channel count are fixed, so SDL converts if the hardware wants others.
            SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
            if (device) {
                // Must happen before the device is unpaused, because from then on mixing divides
                // by this rate on SDL's thread.
                sys->mixer_.setOutputFrequency(have.freq);
                sys->device_ = device;
                SDL_PauseAudioDevice(device, 0);
            } else {
                app.log().warning(std::string("audio: no output device, sound is silent: ") + SDL_GetError());
                // Balances the successful init above; device_ stays 0, so frames advance the
                // voices instead.
                SDL_QuitSubSystem(SDL_INIT_AUDIO);
            }
        } else {
            app.log().warning(std::string("audio: SDL audio unavailable, sound is silent: ") + SDL_GetError());
        }
    }
    return app.addSystem(std::move(sys));
}

AudioSystem& AudioSystem::of(App& app) {
    if (AudioSystem* s = app.system<AudioSystem>()) return *s;
    AudioOptions o;
    o.device = false;
    return installAudio(app, o);
}

void AudioSystem::callback(void* self, std::uint8_t* stream, int length) {
    // The mix adds to the buffer, and leaves it alone while everything is paused, so it has to
    // start as silence.
    std::memset(stream, 0, static_cast<std::size_t>(length));
    // Bytes become stereo frames: 8192 bytes / 8 = 1024.
    static_cast<AudioSystem*>(self)->mixer_.mix(reinterpret_cast<float*>(stream), length / static_cast<int>(2 * sizeof(float)));
}

void AudioSystem::beginFrame(App& app) {
    // One look for the listener serves every source: finding it walks the scene.
    const ListenerPose listener = listenerPose(app);
    for (AudioSource* s : sources_) s->sync(listener);
    if (!device_) mixer_.advance(app.time().unscaledDeltaTime);
}

void AudioSystem::add(AudioSource* s) {
    if (std::find(sources_.begin(), sources_.end(), s) == sources_.end()) sources_.push_back(s);
}

void AudioSystem::remove(AudioSource* s) { sources_.erase(std::remove(sources_.begin(), sources_.end(), s), sources_.end()); }

}  // namespace bm
