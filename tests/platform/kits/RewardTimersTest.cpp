/*
 * Runs the reward timers inside a whole App whose data lives in a temporary directory, with time
 * supplied by a ManualClock that moves only when a test advances it. A typical test installs the
 * kits, attaches listeners, runs a frame so that announcements arrive, then claims and compares
 * the recorded events and remaining times. Tests about stored state close one App and open another
 * over the same directory, so whatever the second one knows was read back from storage. Others
 * replace the clock's authority, edit the database directly or load a scene again.
 */
#include <gtest/gtest.h>

#include "platform/core/Log.h"
#include "platform/kits/LocalRewardTimers.h"
#include "platform/store/PreferenceDatabase.h"
#include "platform/store/SecureStore.h"
#include "tests/fixtures/TestApp.h"
#include "tests/platform/kits/KitsTestSupport.h"

namespace bm {
namespace {

using namespace std::chrono;

// Records events as text in the order they were raised, so one vector comparison checks both
// content and order. The callbacks capture this, so an Events object must stay where it is once
// listen() has run. The subscriptions are kept beside the record they write to.
struct Events {
    std::vector<std::string> seen;
    std::vector<Subscription> subs;
    void listen(RewardTimers& k) {
        subs.push_back(k.onDailyInitialize.subscribe([this] { seen.push_back("daily init"); }));
        subs.push_back(k.onTimedInitialize.subscribe([this] { seen.push_back("timed init"); }));
        subs.push_back(k.onDailyCanClaim.subscribe([this] { seen.push_back("daily can claim"); }));
        subs.push_back(k.onTimedCanClaim.subscribe([this] { seen.push_back("timed can claim"); }));
        subs.push_back(k.onDailyClaimPrize.subscribe([this](int d) { seen.push_back("daily prize " + std::to_string(d)); }));
        subs.push_back(k.onTimedClaimPrize.subscribe([this](int i) { seen.push_back("timed prize " + std::to_string(i)); }));
    }
};

TEST(RewardTimers, FirstRunAnnouncesBothRewardsAndClaimRestartsTheTimedTimer) {
    test::TempDir dir;
    test::ManualClock clock;
    App app(test::testOptions(dir.path()));
    RewardTimers& k = installKits(app, test::quietKits(clock)).rewardTimers();
    Events ev;
    ev.listen(k);
    // Listeners are attached before the first frame, and by its end they have heard both
    // initialisations, followed by both can-claim events, because nothing has been claimed in this
    // fresh directory.
    app.frame(0.1f);
    EXPECT_EQ(ev.seen, (std::vector<std::string>{"daily init", "timed init", "daily can claim", "timed can claim"}));
    // Emptied so that the counts below cover only what happens from the claim onwards.
    ev.seen.clear();

    // The index given to the claim is the one handed to listeners, hence "timed prize 3".
    EXPECT_TRUE(k.claimTimedPrize(3));
    EXPECT_EQ(ev.seen, (std::vector<std::string>{"timed prize 3"}));
    EXPECT_FALSE(k.timedCanClaim());
    EXPECT_EQ(k.timedTimeLeft(), hours(4));
    EXPECT_FALSE(k.claimTimedPrize(0)) << "a second claim before the timer ran out";
    EXPECT_FALSE(k.claimTimedPrize(8)) << "out of range";

    // One second short of the four hours: the frame must add nothing, so the single entry is still
    // the claim itself.
    clock.advance(hours(4) - std::chrono::seconds(1));
    app.frame(0.1f);
    EXPECT_EQ(k.timedTimeLeft(), std::chrono::seconds(1));
    EXPECT_EQ(ev.seen.size(), 1u);
    clock.advance(std::chrono::seconds(1));
    app.frame(0.1f);
    EXPECT_EQ(ev.seen.back(), "timed can claim");
    // The reward stays claimable during this extra frame, yet the event must not be raised again.
    app.frame(0.1f);
    EXPECT_EQ(std::count(ev.seen.begin(), ev.seen.end(), "timed can claim"), 1) << "raised once per expiry";
}

TEST(RewardTimers, DailyRewardsFollowTheDaysAndResetAfterAMissedDay) {
    test::TempDir dir;
    test::ManualClock clock;
    App app(test::testOptions(dir.path()));
    RewardTimers& k = installKits(app, test::quietKits(clock)).rewardTimers();
    std::vector<int> claimed;
    auto sub = k.onDailyClaimPrize.subscribe([&](int d) { claimed.push_back(d); });
    struct Step {
        hours wait;
        bool claimable;
    };
    // Claim, a day later, a day later, 23 h later (too early), then 25 h + 23 h (> 48 h since the last claim).
    for (Step s : {Step{hours(0), true}, Step{hours(24), true}, Step{hours(24), true}, Step{hours(23), false},
                   Step{hours(25), true}}) {
        // The waits add up: claims succeed at hours 0, 24 and 48, the try at hour 71 is refused,
        // and the one at hour 96 succeeds. Exactly 24 hours is therefore enough. The refused try
        // must not move the stamp: if it did, hour 96 would be only 25 hours later and the run
        // would continue instead of restarting.
        clock.advance(s.wait);
        EXPECT_EQ(k.claimDailyPrize(), s.claimable);
    }
    clock.advance(hours(48));
    // Exactly 48 hours already counts as a missed day, and availableDay() shows the reset before
    // anything is claimed.
    EXPECT_EQ(k.availableDay(), 0);
    EXPECT_TRUE(k.claimDailyPrize());
    // The 25 h claim came 48 h after the last one, so it starts again at day 0 as well.
    EXPECT_EQ(claimed, (std::vector<int>{0, 1, 2, 0, 0}));
    EXPECT_EQ(k.dailyTimeLeft(), hours(24));
}

TEST(RewardTimers, DailyListWrapsAfterItsLastDay) {
    test::TempDir dir;
    test::ManualClock clock;
    App app(test::testOptions(dir.path()));
    auto options = test::quietKits(clock);
    // A list of two entries makes the wrap come at the third claim.
    options.rewardTimers.dailyRewards = {{"Money", 1, {}}, {"Key", 1, {}}};
    RewardTimers& k = installKits(app, options).rewardTimers();
    std::vector<int> claimed;
    auto sub = k.onDailyClaimPrize.subscribe([&](int d) { claimed.push_back(d); });
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(k.claimDailyPrize());
        // Thirty hours lies between the 24 that open the next claim and the 48 that reset the run,
        // so the final 0 can come only from wrapping past day 1.
        clock.advance(hours(30));
    }
    EXPECT_EQ(claimed, (std::vector<int>{0, 1, 0}));
}

TEST(RewardTimers, StateSurvivesARestartOfTheApp) {
    test::TempDir dir;
    test::ManualClock clock;
    {
        // The inner scope destroys this App before the next one opens the same directory.
        App app(test::testOptions(dir.path()));
        RewardTimers& k = installKits(app, test::quietKits(clock)).rewardTimers();
        ASSERT_TRUE(k.claimDailyPrize());
        clock.advance(hours(1));
        ASSERT_TRUE(k.claimTimedPrize(0));
    }
    clock.advance(hours(1));
    {
        App app(test::testOptions(dir.path()));
        // Read before the kits are installed, so these are the stamps the first App left behind.
        // The daily claim was made at 10:00 and the timed one an hour later, both written as UTC
        // text.
        EXPECT_EQ(app.secureStore().GetString(LocalRewardTimers::kTimedRewardsTime), "2024-03-01T11:00:00Z");
        EXPECT_EQ(app.secureStore().GetString(LocalRewardTimers::kLastRewardTime), "2024-03-01T10:00:00Z");
        RewardTimers& k = installKits(app, test::quietKits(clock)).rewardTimers();
        Events ev;
        ev.listen(k);
        app.frame(0.1f);
        // It is now 12:00 and both waits are still running, so only the initialisations are
        // announced. The timed reward has 4 - 1 = 3 hours left and the daily one 24 - 2 = 22.
        EXPECT_EQ(ev.seen, (std::vector<std::string>{"daily init", "timed init"}));
        EXPECT_EQ(k.timedTimeLeft(), hours(3));
        EXPECT_EQ(k.dailyTimeLeft(), hours(22));
        // Brings the daily wait to exactly 24 hours, so the run goes on and the stored day index
        // becomes 1.
        clock.advance(hours(22));
        EXPECT_TRUE(k.claimDailyPrize());
        EXPECT_EQ(app.secureStore().GetInt(LocalRewardTimers::kLastReward), 1);
    }
}

TEST(RewardTimers, EditedTimerRaisesTheAlterationAlertAndRestartsTheWait) {
    test::TempDir dir;
    test::ManualClock clock;
    {
        App app(test::testOptions(dir.path()));
        ASSERT_TRUE(installKits(app, test::quietKits(clock)).rewardTimers().claimTimedPrize(0));
    }
    // The player overwrites the sealed timer, hoping it reads as "never claimed".
    ASSERT_TRUE(test::runSqlite(dir.path() / PreferenceDatabase::kFileName,
                                "UPDATE secure_prefs SET value = zeroblob(length(value)) WHERE key = 'TimedRewardsTime';"));
    // With an intact stamp three hours would remain after this step. The four expected below show
    // that the wait started afresh.
    clock.advance(hours(1));
    App app(test::testOptions(dir.path()));
    std::vector<std::string> alerts;
    // Subscribed before the kits are installed, so that an alert raised while they read their
    // stored state is caught too.
    auto sub = app.secureStore().subscribeAlteration([&](const std::string& key) { alerts.push_back(key); });
    RewardTimers& k = installKits(app, test::quietKits(clock)).rewardTimers();
    Events ev;
    ev.listen(k);
    app.frame(0.1f);
    EXPECT_EQ(alerts, (std::vector<std::string>{"TimedRewardsTime"}));
    EXPECT_FALSE(k.timedCanClaim());
    EXPECT_EQ(k.timedTimeLeft(), hours(4)) << "the edit restarted the timer instead of freeing the reward";
    EXPECT_EQ(std::count(ev.seen.begin(), ev.seen.end(), "timed can claim"), 0);
}

// Offline, a clock set back past the last claim claims nothing until it has passed that claim
// again; the stamp is kept, so setting the clock back never shortens a wait either.
TEST(RewardTimers, ClockSetBackClaimsNothingUntilItHasPassedTheLastClaim) {
    test::TempDir dir;
    test::ManualClock clock;
    {
        App app(test::testOptions(dir.path()));
        ASSERT_TRUE(installKits(app, test::quietKits(clock)).rewardTimers().claimTimedPrize(0));
    }
    // Thirty days back puts the stored claim 720 hours in the future.
    clock.advance(-hours(24 * 30));
    {
        App app(test::testOptions(dir.path()));
        RewardTimers& k = installKits(app, test::quietKits(clock)).rewardTimers();
        EXPECT_FALSE(k.timedCanClaim());
        // The daily reward was never claimed here; the timed claim's stamp alone is enough to hold
        // it back.
        EXPECT_FALSE(k.dailyCanClaim()) << "no list pays while the clock stands before a claim";
        EXPECT_FALSE(k.claimDailyPrize());
        // The 720 hours back to the claim plus its own four-hour wait.
        EXPECT_EQ(k.timedTimeLeft(), hours(24 * 30 + 4));
    }
    // Lands exactly four hours after the claim, the first moment at which the timed reward opens
    // again.
    clock.advance(hours(24 * 30 + 4));
    App app(test::testOptions(dir.path()));
    RewardTimers& k = installKits(app, test::quietKits(clock)).rewardTimers();
    EXPECT_TRUE(k.timedCanClaim());
    EXPECT_TRUE(k.dailyCanClaim());
}

// Connected, the room service's clock rules: moving the local clock on pays nothing more.
TEST(RewardTimers, TheServersClockRulesWhileConnected) {
    test::TempDir dir;
    test::ManualClock clock;
    App app(test::testOptions(dir.path()));
    Kits& kits = installKits(app, test::quietKits(clock));
    // The server starts at the same instant as the local clock, expressed in seconds since the
    // epoch.
    double server = std::chrono::duration<double>(clock.fn()().time_since_epoch()).count();
    // Captured by reference, so each later change to server is what the timers read next.
    kits.localRewardTimers()->setTrustedClock([&server] { return server; });
    RewardTimers& k = kits.rewardTimers();
    ASSERT_TRUE(k.claimDailyPrize());
    int claims = 1;
    // After the loop the local clock is 168 hours on but the server only 70 seconds, so each claim
    // inside it must be refused.
    for (int day = 0; day < 7; ++day) {
        clock.advance(hours(24));  // the player's clock races on; the server's minute passes
        server += 10;
        // A successful claim adds one and a refused one adds zero.
        claims += k.claimDailyPrize();
    }
    EXPECT_EQ(claims, 1);
    server += 24 * 3600;
    EXPECT_TRUE(k.claimDailyPrize());
    // Disconnected (the trusted clock has no answer): the local clock, which is ahead, is used.
    server = 0;
    // The last claim was stamped with server time, a little over 24 hours after the start. The
    // local clock stands at 168 hours, so well over a day has passed by its reckoning.
    EXPECT_TRUE(k.dailyCanClaim());
}

// The claim's stamp and what its listeners pay are one transaction, even when a listener saves.
TEST(RewardTimers, AClaimAndItsPayoutAreCommittedTogether) {
    test::TempDir dir;
    test::ManualClock clock;
    {
        App app(test::testOptions(dir.path()));
        RewardTimers& k = installKits(app, test::quietKits(clock)).rewardTimers();
        bool pendingInside = false;
        auto sub = k.onTimedClaimPrize.subscribe([&](int) {
            app.secureStore().Save();  // a listener's flush inside the claim is put off
            // Sampled after Save() has returned: changes still pending here prove that the call
            // did not commit in the middle of the claim.
            pendingInside = app.secureStore().database().hasPendingChanges();
            // Written after the listener's own Save(), so it reaches the disk only if the claim
            // commits once its listeners have finished.
            app.secureStore().SetInt("key0", 4);
        });
        ASSERT_TRUE(k.claimTimedPrize(0));
        EXPECT_TRUE(pendingInside) << "the stamp was not written on its own";
        EXPECT_FALSE(app.secureStore().database().hasPendingChanges()) << "committed at the claim's end";
    }
    // Opens the database without an App, so both values checked below come from what was committed
    // to the directory.
    Log log;
    PreferenceDatabase db(dir.path(), log);
    SecureStoreOptions o;
    o.readEnvironment = false;
    SecureStore store(db, o);
    EXPECT_TRUE(store.HasKey(LocalRewardTimers::kTimedRewardsTime));
    EXPECT_EQ(store.GetInt("key0"), 4);
}

TEST(RewardTimers, SceneLoadReannouncesForTheNewScreens) {
    test::TempDir dir;
    test::ManualClock clock;
    App app(test::testOptions(dir.path()));
    app.scenes().add(0, "Menu", [](App&) {});
    RewardTimers& k = installKits(app, test::quietKits(clock)).rewardTimers();
    // This first load and frame use up the initial announcements before any listener exists, so
    // everything recorded later belongs to the second load.
    app.LoadSceneNow(0);
    app.frame(0.1f);
    Events ev;
    ev.listen(k);
    app.LoadScene(0);
    app.frame(0.1f);
    // The list below holds each event once after two frames, so the announcement is not repeated
    // on the second.
    app.frame(0.1f);
    EXPECT_EQ(ev.seen, (std::vector<std::string>{"daily init", "timed init", "daily can claim", "timed can claim"}));
}

}  // namespace
}  // namespace bm
