/*
 * Synthesises short mono clips sample by sample from seeded noise, sines and exponential decays.
 * The envelopes work in seconds, not samples.
 */
#include "platform/audio/ClipGenerator.h"

#include <cmath>
#include <vector>

namespace bm {
namespace {

constexpr float kTwoPi = 6.28318530718f;

// A small deterministic noise source (xorshift), -1..1.
struct Noise {
    std::uint32_t s;
    // Xorshift cannot leave state 0, so a zero seed is replaced by a fixed non-zero one.
    explicit Noise(std::uint32_t seed) : s(seed ? seed : 0x9e3779b9u) {}
    float next() {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        // Maps the 32-bit state onto -1..1; a state of 2147483648 gives 0.
        return static_cast<float>(s) / 2147483648.0f - 1.0f;
    }
};

std::vector<float> frames(float seconds) {
    // A fraction of a sample is cut off. Half a second gives 22050 zeroed samples; a length of 0
    // gives an empty list, for which Create returns null.
    return std::vector<float>(static_cast<std::size_t>(seconds * ClipGenerator::kFrequency), 0.0f);
}

}  // namespace

std::shared_ptr<const AudioClip> ClipGenerator::shot(std::uint32_t seed) {
    auto s = frames(0.35f);
    Noise n(seed);
    float low = 0.0f;
    for (std::size_t i = 0; i < s.size(); ++i) {
        float t = static_cast<float>(i) / kFrequency;
        // Noise is drawn twice per sample, here and for the low pass, so changing the order
        // changes the sound of a seed.
        float crack = n.next() * std::exp(-t * 28.0f);
        low += (n.next() - low) * 0.08f;  // a one-pole low pass gives the body of the blast
        // The pitch is the slope of the phase, 90 - 120t, so it falls from 90 Hz to 48 Hz at 0.35
        // s.
        float thump = std::sin(kTwoPi * (90.0f - 60.0f * t) * t) * std::exp(-t * 12.0f);
        s[i] = 0.55f * crack + 0.9f * low * std::exp(-t * 9.0f) + 0.5f * thump;
    }
    return AudioClip::Create("shot", std::move(s), 1, kFrequency);
}

std::shared_ptr<const AudioClip> ClipGenerator::step(std::uint32_t seed) {
    auto s = frames(0.12f);
    Noise n(seed);
    float low = 0.0f;
    for (std::size_t i = 0; i < s.size(); ++i) {
        float t = static_cast<float>(i) / kFrequency;
        low += (n.next() - low) * 0.04f;
        // The attack reaches full level after 1/400 s = 2.5 ms, which avoids a hard edge at the
        // start.
        float env = std::min(1.0f, t * 400.0f) * std::exp(-t * 35.0f);
        s[i] = 2.2f * low * env;
    }
    return AudioClip::Create("step", std::move(s), 1, kFrequency);
}

std::shared_ptr<const AudioClip> ClipGenerator::click() {
    auto s = frames(0.03f);
    for (std::size_t i = 0; i < s.size(); ++i) {
        float t = static_cast<float>(i) / kFrequency;
        // The decay is below 1 % at 0.03 s, so the clip can end there without a noticeable jump.
        s[i] = 0.6f * std::sin(kTwoPi * 1800.0f * t) * std::exp(-t * 160.0f);
    }
    return AudioClip::Create("click", std::move(s), 1, kFrequency);
}

std::shared_ptr<const AudioClip> ClipGenerator::tone(float hertz, float seconds, float amplitude) {
    auto s = frames(seconds);
    for (std::size_t i = 0; i < s.size(); ++i)
        s[i] = amplitude * std::sin(kTwoPi * hertz * static_cast<float>(i) / kFrequency);
    return AudioClip::Create("tone", std::move(s), 1, kFrequency);
}

}  // namespace bm
