#pragma once
// The App's clock. Game time advances by the frame time scaled by timeScale; the fixed step runs
// in game time, so a smaller time scale means fewer fixed steps per real second.
#include <cstdint>

namespace bm {

struct Time {
    double time = 0;               // game seconds since the App started
    float deltaTime = 0;           // game seconds of this frame (fixedDeltaTime inside a fixed step)
    float unscaledDeltaTime = 0;   // real seconds of this frame, after the clamp
    double unscaledTime = 0;
    double fixedTime = 0;          // game time of the last fixed step
    float fixedDeltaTime = 0.02f;
    float timeScale = 1;
    float maximumDeltaTime = 0.3333333f;  // a longer frame is clamped to this
    std::uint64_t frameCount = 0;
    bool inFixedStep = false;

    // Below this scale the game counts as paused and many per-frame components do nothing.
    static constexpr float kPauseThreshold = 0.01f;
    bool paused() const { return timeScale < kPauseThreshold; }
};

}  // namespace bm
