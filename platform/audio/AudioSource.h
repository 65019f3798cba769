#pragma once
// A sound emitter on an object. Play() (re)starts the source's clip; PlayOneShot() starts an extra
// voice that overlaps whatever else plays and is not cut by the next shot; Stop() silences both.
// isPlaying() is true while the clip or any one-shot sounds. Disabling the source stops it; with
// playOnAwake it starts its clip when it becomes enabled. Volume, pitch and mute reach the sounding
// voices at the next frame; the App's listener volume scales every source.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioMixer.h"
#include "platform/audio/SpatialSound.h"
#include "platform/core/Component.h"

namespace bm {

class AudioSystem;

class AudioSource : public Component {
public:
    AudioSource() = default;
    AudioSource(const AudioSource& other);
    ~AudioSource() override;

    std::shared_ptr<const AudioClip> clip;
    float volume = 1.0f;
    float pitch = 1.0f;
    bool loop = false;
    bool playOnAwake = true;
    bool mute = false;
    // 0 plays the same in both ears at any place (menus, the own player); 1 places the sound at the
    // object: quieter with distance beyond minDistance, silent at maxDistance, panned to its side.
    float spatialBlend = 0.0f;
    float minDistance = 2.0f;
    float maxDistance = 120.0f;
    // The mixer channel whose volume also scales this source (AudioMixer::setChannelVolume).
    int channel = 0;

    void Play();
    void Stop();
    void Pause();
    void UnPause();
    void PlayOneShot(std::shared_ptr<const AudioClip> oneShot, float volumeScale = 1.0f);
    bool isPlaying() const;
    // Seconds into the clip started by Play (0 when it is not sounding).
    float time() const;
    void setTime(float seconds);

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    // Called by the audio system: pushes volume, pitch and loop to the voices, placed for the
    // listener's pose of this moment (read once for every source).
    void sync(const ListenerPose& listener);
    void detachSystem() { system_ = nullptr; }

private:
    AudioSystem* system();
    VoiceParams params(float volumeScale, bool looping);
    VoiceParams params(float volumeScale, bool looping, const ListenerPose& listener);
    struct OneShot {
        std::uint64_t voice;
        float scale;
    };
    AudioSystem* system_ = nullptr;
    std::uint64_t voice_ = 0;
    std::vector<OneShot> oneShots_;
};

}  // namespace bm
