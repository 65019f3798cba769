/*
 * Forwards the App-wide listener volume to the mixer and keeps the pause flag twice: in App state
 * for reading back, and in the mixer, where mixing and advancing test it.
 */
#include "platform/audio/AudioListener.h"

#include "platform/audio/AudioSystem.h"
#include "platform/core/App.h"

namespace bm {
namespace {
struct ListenerState {
    bool paused = false;
};
}  // namespace

float AudioListener::volume(App& app) { return AudioSystem::of(app).mixer().masterVolume(); }
void AudioListener::setVolume(App& app, float v) { AudioSystem::of(app).mixer().setMasterVolume(v); }
bool AudioListener::paused(App& app) { return app.state<ListenerState>().paused; }
void AudioListener::setPaused(App& app, bool p) {
    app.state<ListenerState>().paused = p;
    AudioSystem::of(app).mixer().setPausedAll(p);
}

}  // namespace bm
