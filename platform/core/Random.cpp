/*
 * Turns draws from one seeded engine into whole numbers, floats and points on unit shapes,
 * redrawing what does not fit, so the number of draws per call varies.
 */
#include "platform/core/Random.h"

#include <cmath>
#include <utility>

namespace bm {

int Random::RangeInt(int a, int b) {
    if (a > b) std::swap(a, b);
    // Widened first because b - a can overflow an int. RangeInt(5, 2) swaps to 2..5, span 4, and a
    // draw of 10 gives 2 + 10 % 4 = 4.
    auto span = static_cast<std::uint64_t>(static_cast<std::int64_t>(b) - a) + 1;
    // Rejection sampling keeps every value equally likely.
    std::uint64_t limit = engine_.max() - (engine_.max() % span);
    std::uint64_t r;
    do r = engine_(); while (r >= limit);
    return static_cast<int>(a + static_cast<std::int64_t>(r % span));
}

float Random::value() {
    // 24 random bits over [0, 1] inclusive.
    return static_cast<float>(engine_() >> 40) / static_cast<float>((1u << 24) - 1);
}

float Random::Range(float a, float b) { return a + (b - a) * value(); }

Vector3 Random::insideUnitSphere() {
    for (;;) {
        Vector3 p{Range(-1, 1), Range(-1, 1), Range(-1, 1)};
        if (p.sqrMagnitude() <= 1.0f) return p;
    }
}

Vector3 Random::onUnitSphere() {
    for (;;) {
        Vector3 p = insideUnitSphere();
        float m = p.magnitude();
        // Redraws points near the centre, whose length is too small to divide by.
        if (m > 1e-4f) return p / m;
    }
}

Vector2 Random::insideUnitCircle() {
    for (;;) {
        Vector2 p{Range(-1, 1), Range(-1, 1)};
        if (p.sqrMagnitude() <= 1.0f) return p;
    }
}

}  // namespace bm
