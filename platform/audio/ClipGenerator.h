#pragma once
// Sounds made in code, so the game needs no sound files: a gun shot, a footstep and a GUI click.
// The same seed gives the same samples.
#include <cstdint>
#include <memory>

#include "platform/audio/AudioClip.h"

namespace bm {

class ClipGenerator {
public:
    static constexpr int kFrequency = 44100;
    // A sharp noise burst over a low thump, 0.35 s.
    static std::shared_ptr<const AudioClip> shot(std::uint32_t seed = 1);
    // A soft low-passed noise thud, 0.12 s.
    static std::shared_ptr<const AudioClip> step(std::uint32_t seed = 1);
    // A short high blip, 0.03 s.
    static std::shared_ptr<const AudioClip> click();
    // A plain sine tone (tests, menus).
    static std::shared_ptr<const AudioClip> tone(float hertz, float seconds, float amplitude = 0.5f);
};

}  // namespace bm
