/*
 * Keeps a list of voices under one mutex and moves each through its clip, either while summing
 * stereo samples or by elapsed time alone. Both routes share one stepping rule that wraps or ends
 * a voice. An ended voice is only flagged; the next successful start erases it, so callers hold
 * ids rather than pointers.
 */
#include "platform/audio/AudioMixer.h"

#include <algorithm>
#include <cmath>

namespace bm {

namespace {
// An out-of-range channel lands on the nearest valid one: 9 uses 7 and -1 uses 0, so the array is
// not overrun.
int channelIndex(int channel) { return std::clamp(channel, 0, AudioMixer::kChannels - 1); }
// NaN and infinity count as silence; clamp alone would pass NaN on into the sum.
float unitVolume(float volume) { return std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 0.0f; }
}  // namespace

AudioMixer::AudioMixer(int f) : frequency_(std::max(1, f)) {}

AudioMixer::Voice* AudioMixer::find(std::uint64_t id) {
    for (Voice& v : voices_)
        if (v.id == id) return &v;
    return nullptr;
}

const AudioMixer::Voice* AudioMixer::find(std::uint64_t id) const {
    for (const Voice& v : voices_)
        if (v.id == id) return &v;
    return nullptr;
}

std::uint64_t AudioMixer::play(std::shared_ptr<const AudioClip> clip, VoiceParams params, double start) {
    if (!clip) return 0;
    std::lock_guard lock(mutex_);
    prune();
    Voice v;
    v.id = nextId_++;
    // Must read the clip before the next line moves it away. A start of 0.5 s at 44100 Hz gives
    // frame 22050.
    v.position = std::clamp(start, 0.0, static_cast<double>(clip->length())) * clip->frequency();
    v.clip = std::move(clip);
    v.params = params;
    voices_.push_back(std::move(v));
    return voices_.back().id;
}

void AudioMixer::stop(std::uint64_t id) {
    std::lock_guard lock(mutex_);
    if (Voice* v = find(id)) v->done = true;
}

void AudioMixer::set(std::uint64_t id, VoiceParams params) {
    std::lock_guard lock(mutex_);
    if (Voice* v = find(id)) v->params = params;
}

void AudioMixer::setPaused(std::uint64_t id, bool paused) {
    std::lock_guard lock(mutex_);
    if (Voice* v = find(id)) v->paused = paused;
}

bool AudioMixer::isPlaying(std::uint64_t id) const {
    std::lock_guard lock(mutex_);
    const Voice* v = find(id);
    return v && !v->done && !v->paused;
}

double AudioMixer::time(std::uint64_t id) const {
    std::lock_guard lock(mutex_);
    const Voice* v = find(id);
    if (!v || v->done) return 0.0;
    return v->position / v->clip->frequency();
}

void AudioMixer::setTime(std::uint64_t id, double seconds) {
    std::lock_guard lock(mutex_);
    if (Voice* v = find(id); v && !v->done)
        v->position = std::clamp(seconds, 0.0, static_cast<double>(v->clip->length())) * v->clip->frequency();
}

std::size_t AudioMixer::voiceCount() const {
    std::lock_guard lock(mutex_);
    return static_cast<std::size_t>(std::count_if(voices_.begin(), voices_.end(), [](const Voice& v) { return !v.done; }));
}

void AudioMixer::setMasterVolume(float volume) {
    std::lock_guard lock(mutex_);
    master_ = unitVolume(volume);
}

float AudioMixer::masterVolume() const {
    std::lock_guard lock(mutex_);
    return master_;
}

void AudioMixer::setPausedAll(bool paused) {
    std::lock_guard lock(mutex_);
    pausedAll_ = paused;
}

// A looping voice keeps its overshoot: position 1005 in a clip of 1000 frames wraps to 5, so loops
// do not drift. The caller holds the lock.
void AudioMixer::step(Voice& v, double clipFrames) {
    v.position += clipFrames;
    const double length = static_cast<double>(v.clip->samples());
    if (v.position < length) return;
    if (v.params.loop) v.position = std::fmod(v.position, length);
    else v.done = true;
}

void AudioMixer::setChannelVolume(int channel, float volume) {
    std::lock_guard lock(mutex_);
    channels_[channelIndex(channel)] = unitVolume(volume);
}

float AudioMixer::channelVolume(int channel) const {
    std::lock_guard lock(mutex_);
    return channels_[channelIndex(channel)];
}

// The caller holds the lock. Erasing shifts the elements, so a pointer from find does not survive
// this call.
void AudioMixer::prune() {
    voices_.erase(std::remove_if(voices_.begin(), voices_.end(), [](const Voice& v) { return v.done; }), voices_.end());
}

void AudioMixer::mix(float* out, int frames) {
    std::lock_guard lock(mutex_);
    // Returns with the buffer as the caller filled it and the play positions unmoved.
    if (pausedAll_) return;
    for (Voice& v : voices_) {
        if (v.done || v.paused) continue;
        const AudioClip& c = *v.clip;
        // Clip frames per output frame: pitch 1 with a 44100 Hz clip on a 48000 Hz output gives
        // 0.91875. A negative pitch counts as 0 and holds the voice in place.
        const double rate = std::max(0.0f, v.params.pitch) * c.frequency() / frequency_;
        const float gain = unitVolume(v.params.volume) * channels_[channelIndex(v.params.channel)] * master_;
        float side[2];
        panGains(v.params.pan, &side[0], &side[1]);
        for (int i = 0; i < frames && !v.done; ++i) {
            auto f = static_cast<std::int64_t>(v.position);
            float t = static_cast<float>(v.position - static_cast<double>(f));
            // At its last frame a looping voice blends towards frame 0, so the seam is
            // interpolated too; otherwise the next frame lies past the end and reads as 0.
            std::int64_t next = f + 1 < c.samples() ? f + 1 : (v.params.loop ? 0 : f + 1);
            for (int ch = 0; ch < 2; ++ch) {
                float a = c.sample(f, ch), b = c.sample(next, ch);
                out[i * 2 + ch] += (a + (b - a) * t) * gain * side[ch];
            }
            step(v, rate);
        }
    }
    // Clamped once after all voices are added, since several loud ones together can exceed full
    // scale.
    for (int i = 0; i < frames * 2; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

void AudioMixer::advance(double seconds) {
    std::lock_guard lock(mutex_);
    if (pausedAll_ || seconds <= 0) return;
    for (Voice& v : voices_) {
        if (v.done || v.paused) continue;
        step(v, seconds * std::max(0.0f, v.params.pitch) * v.clip->frequency());
    }
}

}  // namespace bm
