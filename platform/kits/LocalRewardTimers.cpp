/*
 * Derives both reward timers from the stored stamps of the last claims: a list is claimable when
 * its period has passed since its stamp, or when it has none. The stamps are loaded on first use
 * and read again after each scene load. A claim updates memory and store, lets the listeners pay
 * out, then saves. frame() turns the claimable state into events, using the two WasClaimable flags
 * to raise each event once per wait.
 */
#include "platform/kits/LocalRewardTimers.h"

#include <algorithm>

#include "platform/core/App.h"
#include "platform/store/PreferenceDatabase.h"
#include "platform/store/SecureStore.h"

namespace bm {

namespace {
// Rounds up, so 0.2 seconds left reads as 1 and zero appears only once the wait is over. Overdue
// times are clamped to zero.
RewardTimers::Duration ceilSeconds(WallTime::duration d) {
    auto s = std::chrono::ceil<std::chrono::seconds>(d);
    return std::max(s, std::chrono::seconds(0));
}
}  // namespace

// The position in the list is the day index, so these seven entries are days 0 to 6.
std::vector<RewardRecord> LocalRewardTimers::defaultDailyRewards() {
    return {{"Money", 1, {}}, {"Key", 1, {}},   {"Money", 2, {}},         {"SAR21", 1, {}},
            {"Money", 3, {}}, {"Key", 2, {}},   {"RPG Legendary", 5, {}}};
}

std::vector<RewardRecord> LocalRewardTimers::defaultTimedRewards() {
    return {{"Key", 1, {}},          {"AK47 | Lion", 1, {}},     {"MP5 | Wings", 1, {}},    {"M87 | Skull", 1, {}},
            {"Money", 1, {}},        {"DEAGLE | Skull", 1, {}},  {"BLASER | Blood", 1, {}}, {"RPG | Flame", 1, {}}};
}

LocalRewardTimers::LocalRewardTimers(App& app, std::function<WallTime()> clock, Options options)
    : app_(app), clock_(std::move(clock)), options_(std::move(options)) {}

WallTime LocalRewardTimers::now() const {
    if (trusted_) {
        // A reading of zero or less means no server time, and the local clock is used.
        const double seconds = trusted_();
        if (seconds > 0) return WallTime(std::chrono::duration_cast<WallTime::duration>(std::chrono::duration<double>(seconds)));
    }
    return clock_();
}

// Both stamps are checked, so a future daily stamp holds back timed claims too.
bool LocalRewardTimers::clockWentBack() const {
    const WallTime t = now();
    return (lastDaily_ && t < *lastDaily_) || (lastTimed_ && t < *lastTimed_);
}

std::optional<WallTime> LocalRewardTimers::readTime(const char* key, bool& rewritten) {
    SecureStore& store = app_.secureStore();
    bool altered = false;
    {
        // Subscribed before the reads, since the alert is raised while the store opens the value.
        // An altered entry may look absent, so a missing key counts as never claimed only if no
        // alert came.
        auto watch = store.subscribeAlteration([&](const std::string& k) { altered = altered || k == key; });
        bool has = store.HasKey(key);
        std::string text = store.GetString(key);
        if (!has && !altered) return std::nullopt;
        const WallTime at = now();
        std::optional<WallTime> t = altered ? std::nullopt : parseIso8601(text);
        // A stamp in the future is kept: the clock was set back, and claims wait until it has passed.
        if (t) return t;
        app_.log().warning(std::string("reward timers: the stored ") + key + " was unreadable; the timer restarts");
        writeTime(key, at);
        // Tells load() to save, which it does once after all the keys are read.
        rewritten = true;
        return at;
    }
}

void LocalRewardTimers::writeTime(const char* key, WallTime t) { app_.secureStore().SetString(key, formatIso8601(t)); }

void LocalRewardTimers::save() {
    if (!app_.secureStore().Save()) app_.log().error("reward timers: the claim could not be saved");
}

void LocalRewardTimers::load() {
    bool rewritten = false;
    SecureStore& store = app_.secureStore();
    bool rewardAltered = false;
    {
        auto watch = store.subscribeAlteration([&](const std::string& k) { rewardAltered = rewardAltered || k == kLastReward; });
        lastReward_ = store.GetInt(kLastReward, 0);
    }
    lastDaily_ = readTime(kLastRewardTime, rewritten);
    // Has to follow readTime(), whose result it overrides.
    if (rewardAltered) {
        // The day index was edited: keep the default day and make the player wait a full period.
        store.SetInt(kLastReward, lastReward_);
        lastDaily_ = now();
        writeTime(kLastRewardTime, *lastDaily_);
        rewritten = true;
    }
    lastTimed_ = readTime(kTimedRewardsTime, rewritten);
    if (rewritten) save();
    loaded_ = true;
}

void LocalRewardTimers::ensureLoaded() {
    if (!loaded_) load();
}

bool LocalRewardTimers::dailyCanClaim() {
    ensureLoaded();
    if (options_.dailyRewards.empty() || waitingForTime() || clockWentBack()) return false;
    return !lastDaily_ || now() - *lastDaily_ >= options_.dailyPeriod;
}

// Gives the day the next claim would pay, even while the wait is still running. With seven rewards
// and the default periods, a claim 30 hours after day 2 gives day 3, after day 6 it wraps to 0,
// and from 48 hours on it is 0.
int LocalRewardTimers::availableDay() {
    ensureLoaded();
    int n = static_cast<int>(options_.dailyRewards.size());
    if (n == 0 || !lastDaily_) return 0;
    if (now() - *lastDaily_ >= options_.streakResetAfter) return 0;
    // Keeps a stored index usable if the list has become shorter: 9 with seven rewards counts as
    // 6.
    int last = std::clamp(lastReward_, 0, n - 1);
    return (last + 1) % n;
}

RewardTimers::Duration LocalRewardTimers::dailyTimeLeft() {
    ensureLoaded();
    if (!lastDaily_) return Duration(0);
    return ceilSeconds(*lastDaily_ + options_.dailyPeriod - now());
}

bool LocalRewardTimers::claimDailyPrize() {
    if (!dailyCanClaim()) return false;
    // Worked out before lastDaily_ changes. With the stamp already set, a first claim would come
    // out as day 1 instead of 0, and a lapsed streak would not reset.
    int day = availableDay();
    const WallTime at = now();
    // The stamp and the payout of the listeners are one transaction: a crash leaves both or neither.
    PreferenceDatabase::Transaction claim(app_.secureStore().database());
    lastDaily_ = at;
    lastReward_ = day;
    app_.secureStore().SetInt(kLastReward, day);
    writeTime(kLastRewardTime, at);
    dailyWasClaimable_ = false;
    // The new stamp is already in place, so a listener that tries to claim again from here is
    // refused until the period has passed.
    onDailyClaimPrize.emit(day);
    save();
    return true;
}

bool LocalRewardTimers::timedCanClaim() {
    ensureLoaded();
    if (options_.timedRewards.empty() || waitingForTime() || clockWentBack()) return false;
    return !lastTimed_ || now() - *lastTimed_ >= options_.timedPeriod;
}

RewardTimers::Duration LocalRewardTimers::timedTimeLeft() {
    ensureLoaded();
    if (!lastTimed_) return Duration(0);
    return ceilSeconds(*lastTimed_ + options_.timedPeriod - now());
}

// The index is the caller's pick from the list; it is passed to the listeners and not stored.
bool LocalRewardTimers::claimTimedPrize(int index) {
    if (index < 0 || index >= static_cast<int>(options_.timedRewards.size()) || !timedCanClaim()) return false;
    const WallTime at = now();
    PreferenceDatabase::Transaction claim(app_.secureStore().database());
    lastTimed_ = at;
    writeTime(kTimedRewardsTime, at);
    timedWasClaimable_ = false;
    onTimedClaimPrize.emit(index);
    save();
    return true;
}

void LocalRewardTimers::frame(App&) {
    if (announce_) {
        // A new scene: read the store again (a wipe may have removed the timers) and tell its screens.
        announce_ = false;
        load();
        onDailyInitialize.emit();
        onTimedInitialize.emit();
        // Both flags are recorded before the events go out, so later frames do not repeat them.
        dailyWasClaimable_ = dailyCanClaim();
        timedWasClaimable_ = timedCanClaim();
        if (dailyWasClaimable_) onDailyCanClaim.emit();
        if (timedWasClaimable_) onTimedCanClaim.emit();
        return;
    }
    if (!dailyWasClaimable_ && dailyCanClaim()) {
        // Set before the event because a listener may claim at once, which clears the flag.
        // Setting it afterwards would undo that and silence the next announcement.
        dailyWasClaimable_ = true;
        onDailyCanClaim.emit();
    }
    if (!timedWasClaimable_ && timedCanClaim()) {
        timedWasClaimable_ = true;
        onTimedCanClaim.emit();
    }
}

}  // namespace bm
