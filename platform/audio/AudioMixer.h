#pragma once
// The voices that are sounding and their sum. The main thread starts, stops and adjusts voices;
// the audio device's thread pulls mixed samples (mix), or, with the null device, the main thread
// advances the voices by the game's frame time (advance) without producing samples. Both paths
// move play positions by the same rule (pitch times the clip's rate), so a clip ends after the same
// time either way. Every call takes the mixer's lock.
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/audio/SpatialSound.h"

namespace bm {

struct VoiceParams {
    float volume = 1.0f;
    float pitch = 1.0f;
    bool loop = false;
    float pan = 0.0f;  // -1 left .. 1 right (SpatialSound's equal-power law)
    int channel = 0;  // the channel whose volume also scales the voice (0 to kChannels - 1)
};

class AudioMixer {
public:
    explicit AudioMixer(int outputFrequency = 48000);

    int outputFrequency() const { return frequency_; }
    // Only before a device pulls samples (the device may grant another rate than asked for).
    void setOutputFrequency(int frequency) { frequency_ = frequency > 0 ? frequency : frequency_; }
    // Starts a voice at `startSeconds` into the clip; returns its id (0 for a null clip).
    std::uint64_t play(std::shared_ptr<const AudioClip> clip, VoiceParams params, double startSeconds = 0.0);
    void stop(std::uint64_t voice);
    void set(std::uint64_t voice, VoiceParams params);
    void setPaused(std::uint64_t voice, bool paused);
    bool isPlaying(std::uint64_t voice) const;
    // Seconds into the clip (0 once the voice has ended).
    double time(std::uint64_t voice) const;
    void setTime(std::uint64_t voice, double seconds);
    std::size_t voiceCount() const;

    // A factor on every voice (the listener's volume) and a pause of everything.
    void setMasterVolume(float volume);
    float masterVolume() const;
    // A factor on the voices of one channel (0 silences them); the engine gives channels no
    // meaning, the game names them. A voice's gain is its volume x its channel's x the master.
    static constexpr int kChannels = 8;
    void setChannelVolume(int channel, float volume);
    float channelVolume(int channel) const;
    void setPausedAll(bool paused);

    // Adds `frames` stereo frames of the mix to `out` (interleaved L R), advancing the voices.
    void mix(float* out, int frames);
    // Advances the voices by `seconds` without producing samples.
    void advance(double seconds);

private:
    struct Voice {
        std::uint64_t id;
        std::shared_ptr<const AudioClip> clip;
        VoiceParams params;
        double position = 0;  // frames of the clip
        bool paused = false;
        bool done = false;
    };
    Voice* find(std::uint64_t id);
    const Voice* find(std::uint64_t id) const;
    static void step(Voice& v, double clipFrames);
    void prune();

    mutable std::mutex mutex_;
    int frequency_;
    std::vector<Voice> voices_;
    std::uint64_t nextId_ = 1;
    float master_ = 1.0f;
    float channels_[kChannels] = {1, 1, 1, 1, 1, 1, 1, 1};
    bool pausedAll_ = false;
};

}  // namespace bm
