#pragma once
// The App's seeded random source. Deterministic for a seed, so bots and tests replay exactly.
#include <cstdint>
#include <random>

#include "platform/math/Vector2.h"
#include "platform/math/Vector3.h"

namespace bm {

class Random {
public:
    explicit Random(std::uint64_t seed = 0x5eedULL) : engine_(seed) {}
    void seed(std::uint64_t s) { engine_.seed(s); }

    // A whole number from a to b, both ends included (the bounds may come in either order).
    int RangeInt(int a, int b);
    // A float from a to b.
    float Range(float a, float b);
    // A float from 0 to 1, both included.
    float value();
    Vector3 insideUnitSphere();
    Vector3 onUnitSphere();
    Vector2 insideUnitCircle();

private:
    std::mt19937_64 engine_;
};

}  // namespace bm
