/*
 * Turns sound names into playing audio: playLoop starts an endless source at once, while
 * screenSoundPlayer looks up its clips beforehand and returns a function that plays them on
 * demand.
 */
#include "content/templates/ScreenSounds.h"

#include <memory>

#include "content/ProceduralAssets.h"
#include "frontend/AudioManager.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/App.h"
#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"

namespace bm::content {

AudioSource* playLoop(App& app, const std::string& name, const std::string& event, ChannelGroup group, float volume) {
    auto clip = ProceduralAssets::of(app).sound(event);
    // Tested before the object is created, so a missing sound leaves no silent object behind in
    // the scene.
    if (!clip) return nullptr;
    auto& source = app.createObject(name).AddComponent<AudioSource>();
    source.playOnAwake = false;
    source.clip = std::move(clip);
    source.loop = true;
    source.volume = volume;
    source.channel = AudioManager::mixerChannel(group);
    source.Play();
    return &source;
}

SoundPlayer screenSoundPlayer(GameObject& holder, const std::map<std::string, std::string>& events, const std::string& warnAs) {
    AudioSource& source = holder.AddComponent<AudioSource>();
    source.playOnAwake = false;
    source.channel = AudioManager::mixerChannel(ChannelGroup::SFX);
    auto clips = std::make_shared<std::map<std::string, std::shared_ptr<const AudioClip>>>();
    ProceduralAssets& assets = ProceduralAssets::of(holder.app());
    for (const auto& [name, event] : events) (*clips)[name] = assets.sound(event);
    // The function can outlive the screen, so it holds a Ref and does nothing once the source is
    // gone. Its copies share one clip map.
    return [ref = Ref<AudioSource>(source), clips, warnAs](const std::string& name) {
        AudioSource* s = ref.get();
        if (!s) return;
        auto it = clips->find(name);
        if (it == clips->end()) {
            if (!warnAs.empty()) s->app().log().warning(warnAs + ": no sound named " + name);
            return;
        }
        // A listed name whose event has no sound was stored with a null clip; it stays silent and,
        // unlike an unknown name, logs no warning.
        if (it->second) s->PlayOneShot(it->second);
    };
}

}  // namespace bm::content
