/*
 * Turns a component's settings into mixer voices: one for its clip and a list of overlapping
 * one-shots. Starting a sound computes its parameters at once; afterwards the per-frame sync
 * recomputes them with a shared listener pose, which is how later changes reach sounding voices.
 * The system pointer is fetched on first use and cleared on destruction or when the system goes
 * first.
 */
#include "platform/audio/AudioSource.h"

#include <algorithm>

#include "platform/audio/AudioSystem.h"
#include "platform/core/App.h"

namespace bm {

// A copy (an instantiated template) gets the settings but none of the original's voices.
AudioSource::AudioSource(const AudioSource& o)
    : Component(o), clip(o.clip), volume(o.volume), pitch(o.pitch), loop(o.loop), playOnAwake(o.playOnAwake), mute(o.mute),
      spatialBlend(o.spatialBlend), minDistance(o.minDistance), maxDistance(o.maxDistance), channel(o.channel) {}

// The system holds raw pointers, so a source freed without its disable hook must still be taken
// off its list.
AudioSource::~AudioSource() {
    if (system_) system_->remove(this);
}

AudioSystem* AudioSource::system() {
    if (!system_) system_ = &AudioSystem::of(app());
    return system_;
}

VoiceParams AudioSource::params(float volumeScale, bool looping) {
    // Finding the listener walks the scene, so a source without spatial blend skips it.
    return params(volumeScale, looping, spatialBlend > 0 ? listenerPose(app()) : ListenerPose{});
}

VoiceParams AudioSource::params(float volumeScale, bool looping, const ListenerPose& listener) {
    VoiceParams p{mute ? 0.0f : volume * volumeScale, pitch, looping};
    p.channel = channel;
    if (spatialBlend > 0 && listener.found) {
        const SpatialGain g = spatialGain(listener.position, listener.right, transform().position(), minDistance, maxDistance);
        const float blend = std::clamp(spatialBlend, 0.0f, 1.0f);
        // Blend 0.5 with a distance gain of 0.2 gives 1 + (0.2 - 1) * 0.5 = 0.6 of the volume.
        p.volume *= 1.0f + (g.volume - 1.0f) * blend;
        p.pan = g.pan * blend;
    }
    return p;
}

void AudioSource::Play() {
    AudioSystem* s = system();
    if (!s) return;
    if (voice_) s->mixer().stop(voice_);
    voice_ = s->mixer().play(clip, params(1.0f, loop));
}

void AudioSource::Stop() {
    if (!system_) return;
    if (voice_) system_->mixer().stop(voice_);
    voice_ = 0;
    for (const OneShot& o : oneShots_) system_->mixer().stop(o.voice);
    oneShots_.clear();
}

void AudioSource::Pause() {
    // Pauses only the clip's own voice; one-shots play on.
    if (system_ && voice_) system_->mixer().setPaused(voice_, true);
}

void AudioSource::UnPause() {
    if (system_ && voice_) system_->mixer().setPaused(voice_, false);
}

void AudioSource::PlayOneShot(std::shared_ptr<const AudioClip> oneShot, float volumeScale) {
    AudioSystem* s = system();
    if (!s || !oneShot) return;
    // Drops finished shots first, so repeated firing does not grow the list without end.
    std::erase_if(oneShots_, [&](const OneShot& o) { return !s->mixer().isPlaying(o.voice); });
    std::uint64_t v = s->mixer().play(std::move(oneShot), params(volumeScale, false));
    if (v) oneShots_.push_back({v, volumeScale});
}

bool AudioSource::isPlaying() const {
    if (!system_) return false;
    if (voice_ && system_->mixer().isPlaying(voice_)) return true;
    return std::any_of(oneShots_.begin(), oneShots_.end(), [&](const OneShot& o) { return system_->mixer().isPlaying(o.voice); });
}

float AudioSource::time() const { return system_ && voice_ ? static_cast<float>(system_->mixer().time(voice_)) : 0.0f; }

void AudioSource::setTime(float seconds) {
    if (system_ && voice_) system_->mixer().setTime(voice_, seconds);
}

void AudioSource::OnEnable() {
    if (AudioSystem* s = system()) s->add(this);
    if (playOnAwake && clip) Play();
}

void AudioSource::OnDisable() {
    Stop();
    if (system_) system_->remove(this);
}

void AudioSource::OnDestroy() {
    Stop();
    if (system_) system_->remove(this);
    // Makes the destructor skip its removal, as the system may be gone by then.
    system_ = nullptr;
}

void AudioSource::sync(const ListenerPose& listener) {
    if (!system_) return;
    // The id of an ended voice may remain in voice_; the mixer ignores ids it no longer finds.
    if (voice_) system_->mixer().set(voice_, params(1.0f, loop, listener));
    std::erase_if(oneShots_, [&](const OneShot& o) { return !system_->mixer().isPlaying(o.voice); });
    for (const OneShot& o : oneShots_) system_->mixer().set(o.voice, params(o.scale, false, listener));
}

}  // namespace bm
