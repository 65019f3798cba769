#pragma once
// The reward-timer kit: a daily reward list (one claim per day, day after day) and a timed reward
// list (one claim whenever the timer has run out). Events are raised on the main thread.
#include <chrono>
#include <string>
#include <vector>

#include "platform/core/Signal.h"
#include "platform/gui/TextureRef.h"
#include "platform/kits/Kit.h"

namespace bm {

struct RewardRecord {
    std::string unit;  // what is won
    int reward = 0;    // how much
    TextureRef picture;
};

class RewardTimers : public Kit {
public:
    using Duration = std::chrono::seconds;

    virtual const std::vector<RewardRecord>& dailyRewards() const = 0;
    virtual const std::vector<RewardRecord>& timedRewards() const = 0;

    // Daily rewards.
    virtual bool dailyCanClaim() = 0;
    // The day (index into dailyRewards) that a claim now would pay.
    virtual int availableDay() = 0;
    virtual Duration dailyTimeLeft() = 0;
    // Claims today's reward; false (and nothing raised) when it cannot be claimed now.
    virtual bool claimDailyPrize() = 0;

    // Timed rewards.
    virtual bool timedCanClaim() = 0;
    virtual Duration timedTimeLeft() = 0;
    // Claims timed reward `index` and restarts the timer; false when not claimable or out of range.
    virtual bool claimTimedPrize(int index) = 0;

    Signal<> onDailyInitialize;
    Signal<> onDailyCanClaim;
    Signal<int> onDailyClaimPrize;
    Signal<> onTimedInitialize;
    Signal<> onTimedCanClaim;
    Signal<int> onTimedClaimPrize;
};

}  // namespace bm
