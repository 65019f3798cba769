#pragma once
// The full-screen advertisement a local ad-mediation kit shows: a GUI window over the whole screen
// (drawn by the renderer in a window, read from the draw list headless) that blocks the game's
// controls below it. The player closes it with "Close"; "Learn more" counts a click. A rewarded
// advertisement shows how long it still has to play before its reward is granted.
#include <memory>
#include <string>

#include "platform/core/Component.h"

namespace bm {

// Shared between the kit and its overlay, so that neither outlives a pointer to the other.
struct AdShowState {
    bool rewarded = false;
    std::string adUnitId;
    std::string networkName;
    double startedAt = 0;      // the kit's clock
    double elapsed = 0;        // seconds shown so far, updated by the kit each frame
    double rewardAfter = 0;    // rewarded: seconds to watch before the reward
    bool rewardGranted = false;
    int clicksRequested = 0;
    bool closeRequested = false;
};

class AdOverlay : public Component {
public:
    static constexpr int kWindowId = 0x41445657;  // far from the game's own window ids
    static constexpr const char* kTitle = "Advertisement";
    static constexpr const char* kCloseButton = "Close";
    static constexpr const char* kLearnMoreButton = "Learn more";

    explicit AdOverlay(std::shared_ptr<AdShowState> state) : state_(std::move(state)) {}
    void OnGUI() override;

private:
    std::shared_ptr<AdShowState> state_;
};

}  // namespace bm
