/*
 * Checks and stores interleaved audio samples, and reads them back by frame and channel.
 */
#include "platform/audio/AudioClip.h"

#include <algorithm>

namespace bm {

std::shared_ptr<const AudioClip> AudioClip::Create(std::string name, std::vector<float> samples, int channels, int frequency) {
    if (samples.empty() || (channels != 1 && channels != 2) || frequency < 1) return nullptr;
    std::shared_ptr<AudioClip> c(new AudioClip());
    c->name_ = std::move(name);
    c->channels_ = channels;
    c->frequency_ = frequency;
    // Integer division drops an incomplete last frame: 5 stereo samples make 2 frames, and 4
    // samples are kept.
    c->frames_ = static_cast<std::int64_t>(samples.size()) / channels;
    samples.resize(static_cast<std::size_t>(c->frames_) * channels);
    // Out-of-range input would clip harshly in the mix; keep it in the nominal range.
    for (float& s : samples) s = std::clamp(s, -1.0f, 1.0f);
    c->data_ = std::move(samples);
    // A single stereo sample gets past the first check but makes no whole frame.
    if (c->frames_ == 0) return nullptr;
    return c;
}

float AudioClip::sample(std::int64_t frame, int channel) const {
    if (frame < 0 || frame >= frames_) return 0.0f;
    int ch = channels_ == 1 ? 0 : std::clamp(channel, 0, 1);
    // Frame 3, channel 1 of a stereo clip is element 7.
    return data_[static_cast<std::size_t>(frame * channels_ + ch)];
}

}  // namespace bm
