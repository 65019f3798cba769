#pragma once
// The reward timers, kept in the tamper-resistant store:
//   "LastRewardTime"   text, ISO 8601 UTC: when the last daily reward was claimed
//   "LastReward"       int: the day index of that claim
//   "TimedRewardsTime" text, ISO 8601 UTC: when the last timed reward was claimed
// Daily: the first claim ever is day 0; the next day's reward can be claimed `dailyPeriod` after
// a claim; a claim made `streakResetAfter` or later after the last one starts again at day 0;
// after the last day of the list comes day 0. Timed: claimable at once the first time, then
// `timedPeriod` after each claim.
//
// A stored time that fails to open (edited: the store raises its alteration alert) or cannot be
// read as ISO 8601 restarts that timer from now, so an edit cannot bring a reward forward.
//
// Time comes from the room service when the game is connected (the server's wall clock, told in
// its greeting: setTrustedClock); while it is being asked for, no reward can be claimed. Offline
// the local clock is used, but only while it has not gone
// back past the last claim seen: a stamp in the future means the clock was set back, and no
// reward of that list can be claimed until the clock has passed it again. A claim's stamp and the
// payout of its listeners are one store transaction, committed together.
//
// The clock is injectable so tests move time without waiting. The kit announces itself after
// every scene load: the initialise events, then a can-claim event for each list that is claimable,
// so the screens of the new scene hear them; a can-claim event is also raised whenever a timer
// runs out while the App runs.
#include <functional>
#include <optional>

#include "platform/kits/Iso8601.h"
#include "platform/kits/RewardTimers.h"

namespace bm {

class App;

class LocalRewardTimers : public RewardTimers {
public:
    static constexpr const char* kLastRewardTime = "LastRewardTime";
    static constexpr const char* kLastReward = "LastReward";
    static constexpr const char* kTimedRewardsTime = "TimedRewardsTime";

    struct Options {
        std::vector<RewardRecord> dailyRewards = defaultDailyRewards();
        std::vector<RewardRecord> timedRewards = defaultTimedRewards();
        Duration dailyPeriod = std::chrono::hours(24);
        Duration streakResetAfter = std::chrono::hours(48);
        Duration timedPeriod = std::chrono::hours(4);
    };

    LocalRewardTimers(App& app, std::function<WallTime()> clock, Options options);

    const std::vector<RewardRecord>& dailyRewards() const override { return options_.dailyRewards; }
    const std::vector<RewardRecord>& timedRewards() const override { return options_.timedRewards; }
    bool dailyCanClaim() override;
    int availableDay() override;
    Duration dailyTimeLeft() override;
    bool claimDailyPrize() override;
    bool timedCanClaim() override;
    Duration timedTimeLeft() override;
    bool claimTimedPrize(int index) override;

    void frame(App& app) override;
    // A clock the player cannot move: Unix seconds, or 0 while there is none (offline). While
    // `waiting` says true, the trusted clock is being asked and nothing can be claimed.
    void setTrustedClock(std::function<double()> unixSeconds, std::function<bool()> waiting = {}) {
        trusted_ = std::move(unixSeconds);
        waiting_ = std::move(waiting);
    }
    // True while the trusted clock has been asked and has not answered yet.
    bool waitingForTime() const { return waiting_ && waiting_(); }
    // The time the timers go by now: the trusted clock when it answers, else the local one.
    WallTime now() const;
    // True when the local clock stands before a claim already made (it was set back).
    bool clockWentBack() const;
    void sceneLoaded(App&) override { announce_ = true; }

    Options& options() { return options_; }
    static std::vector<RewardRecord> defaultDailyRewards();
    static std::vector<RewardRecord> defaultTimedRewards();

private:
    void ensureLoaded();
    void load();
    // Reads a stored time; a value that fails to open or to parse, or lies in the future, is
    // replaced by now and written back.
    std::optional<WallTime> readTime(const char* key, bool& rewritten);
    void writeTime(const char* key, WallTime t);
    void save();

    App& app_;
    std::function<WallTime()> clock_;
    std::function<double()> trusted_;
    std::function<bool()> waiting_;
    Options options_;
    bool loaded_ = false;
    bool announce_ = true;
    std::optional<WallTime> lastDaily_;
    int lastReward_ = 0;
    std::optional<WallTime> lastTimed_;
    bool dailyWasClaimable_ = false;
    bool timedWasClaimable_ = false;
};

}  // namespace bm
