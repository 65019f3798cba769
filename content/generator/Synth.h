#pragma once
// Small building blocks of the generated sounds: a seeded noise source, one-pole and resonant
// filters, envelopes and oscillators. Everything is deterministic: the same calls give the same
// samples on every machine, so a generated file only changes when its recipe does.
#include <cmath>
#include <cstdint>
#include <vector>

namespace bm::art {

inline constexpr float kTwoPi = 6.28318530718f;
inline constexpr int kSoundRate = 44100;

struct Noise {
    std::uint32_t s;
    explicit Noise(std::uint32_t seed) : s(seed ? seed : 0x9e3779b9u) {}
    float next() {  // -1..1
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return static_cast<float>(s) / 2147483648.0f - 1.0f;
    }
    float unit() { return next() * 0.5f + 0.5f; }  // 0..1
};

// A one-pole low pass with its cut-off in hertz.
struct LowPass {
    float a, y = 0;
    explicit LowPass(float hertz) : a(1.0f - std::exp(-kTwoPi * hertz / kSoundRate)) {}
    float operator()(float x) { return y += (x - y) * a; }
};

struct HighPass {
    LowPass low;
    explicit HighPass(float hertz) : low(hertz) {}
    float operator()(float x) { return x - low(x); }
};

// A resonant band pass (state-variable filter) around `hertz`; q above 1 rings.
struct BandPass {
    float f, damp, low = 0, band = 0;
    BandPass(float hertz, float q) : f(2.0f * std::sin(3.14159265f * hertz / kSoundRate)), damp(1.0f / q) {}
    float operator()(float x) {
        low += f * band;
        float high = x - low - damp * band;
        band += f * high;
        return band;
    }
};

// An attack then exponential decay envelope at time t (seconds).
inline float hit(float t, float attack, float decayPerSecond) {
    if (t < 0) return 0;
    return std::min(1.0f, t / std::max(attack, 1e-5f)) * std::exp(-t * decayPerSecond);
}

inline std::vector<float> silence(float seconds) {
    return std::vector<float>(static_cast<std::size_t>(seconds * kSoundRate), 0.0f);
}

inline float timeOf(std::size_t i) { return static_cast<float>(i) / kSoundRate; }

// Scales the samples so the loudest one is at `peak`.
inline void normalise(std::vector<float>& s, float peak) {
    float m = 0;
    for (float v : s) m = std::max(m, std::fabs(v));
    if (m <= 0) return;
    for (float& v : s) v *= peak / m;
}

// Adds `source` into `dest` starting at `seconds`, scaled by `gain`.
inline void mixAt(std::vector<float>& dest, const std::vector<float>& source, float seconds, float gain) {
    auto start = static_cast<std::size_t>(seconds * kSoundRate);
    for (std::size_t i = 0; i < source.size() && start + i < dest.size(); ++i) dest[start + i] += source[i] * gain;
}

}  // namespace bm::art
