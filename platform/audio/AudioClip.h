#pragma once
// A sound in memory: interleaved float PCM (-1..1) at its own sample rate, mono or stereo. Clips
// are immutable once made and shared by the sources and voices that play them.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace bm {

class AudioClip {
public:
    // Null for an empty sample list, a channel count other than 1 or 2, or a rate below 1 Hz.
    static std::shared_ptr<const AudioClip> Create(std::string name, std::vector<float> samples, int channels, int frequency);

    const std::string& name() const { return name_; }
    int channels() const { return channels_; }
    int frequency() const { return frequency_; }
    std::int64_t samples() const { return frames_; }  // frames per channel, as engines count them
    float length() const { return static_cast<float>(frames_) / static_cast<float>(frequency_); }
    // One channel's sample at a frame (0 outside the clip).
    float sample(std::int64_t frame, int channel) const;
    const std::vector<float>& data() const { return data_; }

private:
    AudioClip() = default;
    std::string name_;
    std::vector<float> data_;
    int channels_ = 1;
    int frequency_ = 44100;
    std::int64_t frames_ = 0;
};

}  // namespace bm
