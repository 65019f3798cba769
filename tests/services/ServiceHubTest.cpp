/*
 * Drives the service hub, the component that wires the game's kits together, through simulated
 * frames and checks what it does with advertisements, analytics, push messages, sign-in and the
 * log. Each test sets the kit options first and then starts an App whose menu scene creates the
 * hub, since the options are handed over at that point. Time moves only by frames of a quarter
 * second, so the waits are simulated, while background tasks are waited for separately. Results
 * are read from the local kits' records, the hub's per-App state, the log and the files in a
 * temporary directory.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/core/GameObject.h"
#include "platform/kits/LocalPushMessaging.h"
#include "platform/store/PlainStore.h"
#include "platform/store/SecureStore.h"
#include "services/ServiceHub.h"
#include "tests/fixtures/TestApp.h"
#include "tests/platform/kits/KitsTestSupport.h"

namespace bm {
namespace {

using Format = LocalAdMediation::Format;

// An App whose menu scene (0) holds the hub; scene 1 holds a second hub; 28 and 29 hold none.
struct HubFixture : ::testing::Test {
    // Declared before app so that it is destroyed after it: members go in reverse order, and the
    // App works in this directory.
    std::unique_ptr<test::TempDir> dir = std::make_unique<test::TempDir>();
    test::ManualClock clock;
    // Built from clock, which therefore has to be declared above it. A test changes these before
    // start(); afterwards only the live options of a running kit, such as localAds()->options(),
    // have an effect.
    KitsOptions options = test::quietKits(clock);
    std::unique_ptr<App> app;
    Kits* k = nullptr;
    ServiceHub* hub = nullptr;
    // A quarter is exact in binary, so adding up frames gives no rounding drift: run(1) is 4
    // frames and run(3.25) is 13.
    static constexpr float kDt = 0.25f;

    // The kits are installed before the scene is loaded because the hub uses them as it starts.
    // The hub object exists right after LoadSceneNow, and the frame at the end lets it start, so a
    // test begins with 0.25 s already played.
    void start() {
        app = std::make_unique<App>(test::testOptions(dir->path()));
        k = &installKits(*app, options);
        auto addHub = [](App& a, const char* name) { a.createObject(name).AddComponent<ServiceHub>(); };
        app->scenes().add(0, "Menu", [addHub](App& a) { addHub(a, "Hub"); });
        app->scenes().add(1, "Lobby", [addHub](App& a) { addHub(a, "Hub Copy"); });
        app->scenes().add(28, "CaseOpening", [](App&) {});
        app->scenes().add(29, "Inventory", [](App&) {});
        app->LoadSceneNow(0);
        hub = app->FindObjectOfType<ServiceHub>();
        app->frame(kDt);
    }
    // Plays whole frames until at least s seconds have passed, so 0.3 would take two frames. The
    // small tolerance keeps a rounding error in t from adding one frame too many.
    void run(double s) {
        for (double t = 0; t < s - 1e-9; t += kDt) app->frame(kDt);
    }
    // Lists when loads of one format were requested, oldest first, whether or not they were
    // filled.
    std::vector<double> requestTimes(Format f) {
        std::vector<double> out;
        for (auto& r : k->localAds()->loadHistory())
            if (r.format == f) out.push_back(r.time);
        return out;
    }
    double now() const { return app->time().unscaledTime; }
    // A new profile for the next case of a table (the old App goes first).
    void fresh() {
        // After this k and hub still hold the old App's addresses, so start() must run before
        // either is used again.
        app.reset();
        dir = std::make_unique<test::TempDir>();
    }
};

TEST_F(HubFixture, StartSetsUpEveryKitInOrder) {
    start();
    LocalAdMediation& ads = *k->localAds();
    EXPECT_EQ(k->display().sleepTimeout(), SleepTimeout::NeverSleep);
    EXPECT_TRUE(k->gameServices().active());
    EXPECT_EQ(ads.userId(), "USER_ID");
    // Asking for loads does not wait for the SDK: initialization has been requested here but is
    // only answered in the next frame.
    EXPECT_TRUE(ads.initializeRequested());
    // Both first loads were asked for in the start frame, before the SDK answered.
    ASSERT_EQ(ads.loadHistory().size(), 2u);
    EXPECT_EQ(ads.loadHistory()[0].format, Format::Interstitial);
    EXPECT_EQ(ads.loadHistory()[0].adUnitId, Settings{}.interstitialAdUnitId);
    EXPECT_EQ(ads.loadHistory()[1].format, Format::Rewarded);
    EXPECT_EQ(ads.loadHistory()[1].adUnitId, Settings{}.rewardedAdUnitId);
    EXPECT_FALSE(ads.isInitialized());
    EXPECT_FALSE(ads.doNotSell().has_value());
    // The answer arrives in this frame, and the hub then sets the privacy flags: doNotSell was
    // empty before it and holds true after it.
    app->frame(kDt);
    EXPECT_TRUE(ads.isInitialized());
    EXPECT_EQ(ads.doNotSell(), true);
    EXPECT_EQ(ads.isAgeRestrictedUser(), false);
    EXPECT_FALSE(ads.hasUserConsent().has_value()) << "consent is the menu's dialog, not the hub's";
}

// The rewarded load is kept from ever answering because both formats share one retry counter, and
// a rewarded success would set it back to 0 and spoil the series.
TEST_F(HubFixture, FailedInterstitialLoadsAreRetriedAfterDoublingWaitsUpTo64Seconds) {
    options.ads.interstitial = {0.5, 0, 0};  // never filled
    options.ads.rewarded = {1e9, 1, 0};      // never answers
    start();
    std::vector<double> failures;
    auto sub = k->ads().interstitial.loadFailed.subscribe([&](const std::string&, const AdError&) { failures.push_back(now()); });
    // The seven waits checked add up to 190 s and the eight loads take 0.5 s each, about 194 s in
    // all, so 200 s reaches the eighth request.
    run(200);
    auto requests = requestTimes(Format::Interstitial);
    ASSERT_GE(failures.size(), 7u);
    const double expected[] = {2, 4, 8, 16, 32, 64, 64};
    for (std::size_t i = 0; i < 7; ++i) EXPECT_NEAR(requests[i + 1] - failures[i], expected[i], 1e-6) << "failure " << i + 1;
    // The counter goes on counting past the sixth failure; only the wait stops growing at 64 s.
    EXPECT_EQ(hub->retryAttempt, static_cast<int>(failures.size()));
}

TEST_F(HubFixture, AnySuccessfulLoadResetsTheSharedRetryCounter) {
    options.ads.interstitial = {0.5, 0, 0};
    options.ads.rewarded = {10, 1, 0};  // succeeds between the third and the fourth interstitial failure
    start();
    std::vector<double> failures;
    auto sub = k->ads().interstitial.loadFailed.subscribe([&](const std::string&, const AdError&) { failures.push_back(now()); });
    // Counted from the first request, the interstitial fails at about 0.5, 3, 7.5 and 16 s. The
    // rewarded load succeeds at 10 s, inside the third wait.
    run(20);
    auto requests = requestTimes(Format::Interstitial);
    ASSERT_GE(failures.size(), 4u);
    ASSERT_GE(requests.size(), 5u);
    // The wait already running when the counter is reset keeps its 8 s; only the following one is
    // shorter, 2 s where it would have been 16.
    EXPECT_NEAR(requests[3] - failures[2], 8, 1e-6);
    EXPECT_TRUE(ServiceHub::state(*app).rewardedReady);
    EXPECT_NEAR(requests[4] - failures[3], 2, 1e-6) << "the rewarded success set the counter back to 0";
}

TEST_F(HubFixture, TheInterstitialShowsOnlyWhenReadyAndOtherwiseRequestsALoad) {
    options.ads.interstitial = {0.5, 0, 0};
    options.ads.rewarded = {1e9, 1, 0};
    start();
    run(1);  // the first load has failed; its retry is 2 s away
    auto before = requestTimes(Format::Interstitial).size();
    hub->showInterstitial();
    run(0.5);
    // The extra request can only come from showInterstitial: the automatic retry is still more
    // than a second away when this is counted.
    EXPECT_EQ(requestTimes(Format::Interstitial).size(), before + 1);
    EXPECT_FALSE(k->localAds()->isShowing());
    EXPECT_EQ(app->gui().drawList().find(DrawKind::Window, AdOverlay::kTitle), nullptr);

    // Loads are filled from here on. 3 s leaves room for the 2 s retry wait and the 0.5 s load
    // after it.
    k->localAds()->options().interstitial.fillRate = 1;
    run(3);
    ASSERT_TRUE(k->ads().isInterstitialReady(hub->adUnitId));
    hub->showInterstitial();
    run(0.5);
    EXPECT_NE(app->gui().drawList().find(DrawKind::Window, AdOverlay::kTitle), nullptr);
    std::optional<double> hiddenAt;
    auto sub = k->ads().interstitial.hidden.subscribe([&](const std::string&, const AdInfo&) { hiddenAt = now(); });
    ASSERT_TRUE(test::clickButton(*app, AdOverlay::kCloseButton, kDt));
    run(0.5);
    ASSERT_TRUE(hiddenAt.has_value());
    auto requests = requestTimes(Format::Interstitial);
    // Comparing the times exactly is intended: the hidden handler asks for the next load in the
    // very frame in which the advertisement closes, so both record the same time.
    EXPECT_NE(std::find(requests.begin(), requests.end(), *hiddenAt), requests.end()) << "the hidden handler loads the next one";
}

// A rewarded advertisement pays what the screen that asked for it offered, once, on its own reward,
// in whatever scene; asked for without a payout (leaving a room) it pays nothing.
TEST_F(HubFixture, ARewardPaysThePayoutItWasAskedWithOnceInEveryScene) {
    struct Case {
        int scene;
        bool withPayout;
    };
    for (Case c : {Case{0, true}, Case{28, true}, Case{29, true}, Case{28, false}}) {
        options = test::quietKits(clock);
        options.ads.rewarded = {0.5, 1, 0};
        options.ads.interstitial = {1e9, 1, 0};
        options.ads.rewardedDuration = 3;
        fresh();
        start();
        if (c.scene != 0) {
            app->LoadScene(c.scene);
            app->frame(kDt);
        }
        ASSERT_EQ(app->sceneBuildIndex(), c.scene);
        // hub was found in the menu scene, so finding the same pointer here shows that the object
        // was carried over, not created again.
        ASSERT_EQ(app->FindObjectOfType<ServiceHub>(), hub) << "the hub survives the load";
        run(1);
        ASSERT_TRUE(ServiceHub::state(*app).rewardedReady) << c.scene;
        int payouts = 0;
        if (c.withPayout) ASSERT_TRUE(hub->showRewarded([&](App&) { ++payouts; }));
        else hub->showRewarded();
        // One frame more than the 3 s duration, so the reward has been earned before the window is
        // closed.
        run(3.25);
        ASSERT_TRUE(test::clickButton(*app, AdOverlay::kCloseButton, kDt)) << c.scene;
        run(1);
        EXPECT_EQ(payouts, c.withPayout ? 1 : 0) << "scene " << c.scene;
        // The payout given above only counts its calls, so any balance here would have come from
        // the hub itself.
        EXPECT_FLOAT_EQ(app->secureStore().GetFloat("Balance2"), 0.0f) << "the hub pays nothing of its own";
        // The next rewarded advertisement has loaded again by now, which sets the flag anew.
        EXPECT_TRUE(k->ads().isRewardedAdReady(hub->rewardedAdUnitId));
    }
}

TEST_F(HubFixture, RewardClearsTheFlagAndAnEarlyCloseKeepsIt) {
    options.ads.rewarded = {0.5, 1, 0};
    options.ads.interstitial = {1e9, 1, 0};
    options.ads.rewardedDuration = 3;
    options.ads.initDelay = 0;
    start();
    run(1);
    // A reference into the App's state, so the checks below see each change without fetching it
    // again.
    auto& flag = ServiceHub::state(*app).rewardedReady;
    ASSERT_TRUE(flag);
    k->localAds()->options().rewarded.delay = 1e9;  // no reload, so the flag shows the reward step alone
    hub->showRewarded();
    run(1);
    ASSERT_TRUE(test::clickButton(*app, AdOverlay::kCloseButton, kDt));
    run(0.5);
    EXPECT_TRUE(flag) << "closed early: no reward";

    // The short delay returns just long enough for the second showing to have an advertisement. It
    // is raised again right after the show, so that no later load can set the flag before it is
    // checked.
    k->localAds()->options().rewarded.delay = 0.5;
    run(1);
    hub->showRewarded();
    k->localAds()->options().rewarded.delay = 1e9;
    run(3.25);
    // Checked while the window is still open: the flag falls when the reward is earned, not when
    // the advertisement is closed.
    EXPECT_FALSE(flag);
    ASSERT_TRUE(test::clickButton(*app, AdOverlay::kCloseButton, kDt));
}

TEST_F(HubFixture, AnAdvertisementClosedEarlyOrNotReadyPaysNothing) {
    options.ads.rewarded = {0.5, 1, 0};
    options.ads.interstitial = {1e9, 1, 0};
    options.ads.rewardedDuration = 3;
    start();
    int payouts = 0;
    EXPECT_FALSE(hub->showRewarded([&](App&) { ++payouts; })) << "none loaded yet";
    run(1);
    ASSERT_TRUE(hub->showRewarded([&](App&) { ++payouts; }));
    run(1);
    ASSERT_TRUE(test::clickButton(*app, AdOverlay::kCloseButton, kDt));
    // Longer than the full 3 s duration, so a reward that was merely late would show up in the
    // count.
    run(4);
    EXPECT_EQ(payouts, 0);
    EXPECT_FALSE(ServiceHub::state(*app).rewardedPayout) << "the closed advertisement's payout is dropped";
}

TEST_F(HubFixture, ASecondHubInALaterSceneRemovesItselfBeforeItsStart) {
    start();
    run(1);
    auto loadsBefore = k->localAds()->loadHistory().size();
    app->LoadScene(1);
    app->frame(kDt);
    run(1);
    auto hubs = app->FindObjectsOfType<ServiceHub>();
    ASSERT_EQ(hubs.size(), 1u);
    EXPECT_EQ(hubs[0], hub);
    EXPECT_EQ(app->Find("Hub Copy"), nullptr);
    EXPECT_EQ(ServiceHub::state(*app).instance.get(), &hub->gameObject());
    EXPECT_EQ(k->localAds()->loadHistory().size(), loadsBefore) << "the copy's start never asked for loads";
    // With two subscribers each event would be handled twice, so the copy has to be gone before it
    // subscribes to anything.
    EXPECT_EQ(k->ads().onSdkInitialized.subscriberCount(), 1u);
    EXPECT_EQ(k->ads().rewarded.receivedReward.subscriberCount(), 1u);
}

TEST_F(HubFixture, EachRevenueReportWritesTwoAnalyticsLinesWithTheSameParameters) {
    options.ads.interstitial = {0.5, 1, 0};
    options.ads.rewarded = {0.5, 1, 0};
    options.ads.rewardedDuration = 1;
    start();
    k->waitForBackgroundTasks();  // collection is on once the dependency check has passed
    run(1);
    std::vector<AdInfo> paid;
    auto s1 = k->ads().interstitial.revenuePaid.subscribe([&](const std::string&, const AdInfo& i) { paid.push_back(i); });
    auto s2 = k->ads().rewarded.revenuePaid.subscribe([&](const std::string&, const AdInfo& i) { paid.push_back(i); });
    hub->showInterstitial();
    run(0.5);
    ASSERT_TRUE(test::clickButton(*app, AdOverlay::kCloseButton, kDt));
    run(0.5);
    hub->showRewarded();
    run(1.5);
    ASSERT_TRUE(test::clickButton(*app, AdOverlay::kCloseButton, kDt));
    run(0.5);
    ASSERT_EQ(paid.size(), 2u);

    // Read while the App is still running, so every event has to be on disk already. Each line is
    // one JSON object, and parse throws on a broken one.
    std::ifstream in(dir->path() / LocalAnalytics::kFileName);
    std::vector<nlohmann::ordered_json> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::ordered_json::parse(line));
    ASSERT_EQ(lines.size(), 4u);
    for (std::size_t ad = 0; ad < 2; ++ad) {
        auto& first = lines[2 * ad];
        auto& second = lines[2 * ad + 1];
        EXPECT_EQ(first["event"], "ad_impression");
        EXPECT_EQ(second["event"], "ReklamGeliriBrakmoor");
        EXPECT_EQ(first["params"], second["params"]);
        nlohmann::ordered_json expected = {{"ad_platform", "ApplovinMAX"},     {"ad_source", paid[ad].networkName},
                                           {"ad_unit_name", paid[ad].adUnitIdentifier}, {"ad_format", paid[ad].adFormat},
                                           {"currency", "USD"},               {"value", paid[ad].revenue}};
        // Comparing the dumped text makes the order of the parameters count as well as their
        // values.
        EXPECT_EQ(first["params"].dump(), expected.dump());
    }
    EXPECT_EQ(lines[0]["params"]["ad_format"], "INTER");
    EXPECT_EQ(lines[2]["params"]["ad_format"], "REWARDED");
}

TEST_F(HubFixture, FailedDependencyCheckLogsTheErrorAndRegistersNoPushHandlers) {
    { std::ofstream(dir->path() / "blocker") << "x"; }
    // The parent of this path is an ordinary file, so the analytics file cannot be created and the
    // dependency check fails.
    options.analytics.file = dir->path() / "blocker" / "analytics.jsonl";
    start();
    k->waitForBackgroundTasks();
    // Delivered although nobody listens: the check below finds no "Received" line in the log.
    k->localPush()->deliver(PushMessage{"ops@brakmoor", "m1", "", "", {}});
    run(1);
    EXPECT_TRUE(app->log().contains(LogLevel::Error, "Could not resolve all Firebase dependencies: UnavailableOther"));
    EXPECT_EQ(k->push().handlerCount(), 0u);
    EXPECT_FALSE(k->analytics().analyticsCollectionEnabled());
    EXPECT_FALSE(app->log().contains("Received"));
}

TEST_F(HubFixture, PushTokenAndMessagesAreLoggedOnceAnalyticsIsAvailable) {
    start();
    k->waitForBackgroundTasks();
    k->localPush()->deliver(PushMessage{"ops@brakmoor", "m1", "t", "b", {}});
    run(0.5);
    EXPECT_TRUE(k->analytics().analyticsCollectionEnabled());
    // One handler for the registration token and one for messages.
    EXPECT_EQ(k->push().handlerCount(), 2u);
    EXPECT_TRUE(app->log().contains("Received Registration Token: "));
    EXPECT_EQ(app->log().count("Received a new message from: ops@brakmoor"), 1u);
}

TEST_F(HubFixture, SignInChainLogsEachOutcome) {
    struct Case {
        const char* name;
        SignInStatus status;
        bool cancel;
        std::string line;
        LogLevel level;
    };
    const std::vector<Case> cases = {
        {"success", SignInStatus::Success, false, "User signed in successfully: Local Player (acct-g", LogLevel::Info},
        {"platform refuses", SignInStatus::Canceled, false, "*** Failed to authenticate with Canceled", LogLevel::Info},
        {"network", SignInStatus::NetworkError, false, "*** Failed to authenticate with NetworkError", LogLevel::Info},
        {"cancelled", SignInStatus::Success, true, "SignInWithCredentialAsync was canceled.", LogLevel::Error},
    };
    for (auto& c : cases) {
        fresh();
        options = test::quietKits(clock);
        options.gameServices.signInStatus = c.status;
        // Keeps the sign-in pending, so that cancel() below still finds one to cancel.
        if (c.cancel) options.account.latency = 600;
        start();
        // With the start frame this is 0.75 s, short of the account's 1 s; the next run takes it
        // to 2 s.
        run(0.5);
        EXPECT_FALSE(app->log().contains("User signed in")) << c.name << ": the account waits 1 s after the code";
        run(1.25);
        if (c.cancel) k->localAccount()->cancel();
        k->waitForBackgroundTasks();
        EXPECT_TRUE(app->log().contains(c.level, c.line)) << c.name;
        // A refusal by the platform ends the chain, so the account service must not appear in the
        // log at all.
        if (c.status != SignInStatus::Success) {
            EXPECT_FALSE(app->log().contains("SignInWithCredentialAsync")) << c.name;
        }
    }
}

// The account service that the hub talks to, recording the code it is handed.
class RecordingAccount : public AccountAuth {
public:
    explicit RecordingAccount(std::unique_ptr<AccountAuth> inner, std::string* code) : inner_(std::move(inner)), code_(code) {}
    // The secret is copied first, because the credential is moved into the wrapped service on the
    // next line.
    void signInWithCredentialAsync(AuthCredential c, std::function<void(const AccountSignInResult&)> done) override {
        *code_ = c.secret;
        inner_->signInWithCredentialAsync(std::move(c), std::move(done));
    }

private:
    std::unique_ptr<AccountAuth> inner_;
    // Not owned: it points to a string of the test, which must be alive whenever a sign-in runs.
    std::string* code_;
};

TEST_F(HubFixture, StartWritesNoKeyTokenOrCodeToTheLog) {
    Settings secrets;
    secrets.adSdkKey = "SecretSdkKey_" + std::string(73, 'q');
    secrets.steamWebApiKey = "ABCDEF0123456789ABCDEF0123456789";
    options.settings = secrets;
    options.ads.interstitial = {0.5, 1, 0};
    // Set up by hand and not with start(), because the recording account has to be in place after
    // the kits are installed but before the hub starts and signs in.
    app = std::make_unique<App>(test::testOptions(dir->path()));
    k = &installKits(*app, options);
    std::string code;
    k->setAccount(std::make_unique<RecordingAccount>(std::make_unique<LocalAccountAuth>(k->background(), k->authBackend(), LocalAccountAuth::Options{}), &code));
    app->scenes().add(0, "Menu", [](App& a) { a.createObject("Hub").AddComponent<ServiceHub>(); });
    app->LoadSceneNow(0);
    run(2);
    k->waitForBackgroundTasks();
    run(1);
    hub = app->FindObjectOfType<ServiceHub>();
    hub->showInterstitial();
    run(1);
    // Also guards the search below: an empty code would be found in every line.
    ASSERT_FALSE(code.empty()) << "the sign-in reached the account service";
    std::string token = k->localPush()->token();
    // Without this line in the log, the search for the token below would prove nothing.
    ASSERT_TRUE(app->log().contains("Received Registration Token: "));
    for (auto& line : app->log().lines()) {
        EXPECT_EQ(line.text.find(secrets.adSdkKey), std::string::npos) << line.text;
        EXPECT_EQ(line.text.find(secrets.steamWebApiKey), std::string::npos) << line.text;
        EXPECT_EQ(line.text.find(code), std::string::npos) << line.text;
        // Only the first 24 characters are searched for, so a token cut short after them is caught
        // as well.
        EXPECT_EQ(line.text.find(token.substr(0, 24)), std::string::npos) << line.text;
    }
}

// Unasked advertisements: none in the game's first three minutes, none on leaving a match in its
// first minute, then at most one per interval (a profile setting, read at each offer).
TEST_F(HubFixture, UnaskedAdvertisementsObeyTheFrequencyCap) {
    options.ads.interstitial = {0.1, 1, 0};
    options.ads.rewarded = {0.1, 1, 0};
    start();
    run(1);
    // Tells whether an advertisement is open and closes it, then plays 1 s so that the next one,
    // which loads in 0.1 s, is ready. A false result therefore means the cap refused the offer,
    // not that nothing was loaded.
    auto shown = [&] {
        bool open = app->gui().drawList().find(DrawKind::Window, AdOverlay::kTitle) != nullptr;
        if (open) test::clickButton(*app, AdOverlay::kCloseButton, kDt);
        run(1);
        return open;
    };
    hub->showUnaskedRewarded(600);
    run(0.5);
    EXPECT_FALSE(shown()) << "not in the game's first three minutes";
    run(180);
    hub->showUnaskedRewarded(30);
    run(0.5);
    EXPECT_FALSE(shown()) << "not on leaving a match in its first minute";
    // The two refused offers did not start the interval; otherwise this one, 1.5 s after the last,
    // would be refused too.
    hub->showUnaskedRewarded(61);
    run(0.5);
    EXPECT_TRUE(shown());
    hub->showUnaskedInterstitial();
    run(0.5);
    EXPECT_FALSE(shown()) << "one per three minutes, whatever the kind";
    run(180);
    hub->showUnaskedInterstitial();
    run(0.5);
    EXPECT_TRUE(shown());
    hub->showRewarded();
    run(0.5);
    EXPECT_TRUE(shown()) << "an advertisement the player asks for is never capped";

    ServiceHub::setAdInterval(*app, 10);
    // 11 s is past the new interval but far short of three minutes, so the next offer succeeds
    // only if the changed setting is read without a restart.
    run(11);
    hub->showUnaskedInterstitial();
    run(0.5);
    EXPECT_TRUE(shown()) << "the interval is a setting";
    // Every comparison with a NaN is false, so a simple range check could let it through; it has
    // to give the default, while a negative number reads as 0.
    app->plainStore().SetFloat(ServiceHub::kAdCapKey, std::nanf(""));
    EXPECT_EQ(ServiceHub::adInterval(*app), ServiceHub::kDefaultAdInterval) << "an edited profile falls back";
    app->plainStore().SetFloat(ServiceHub::kAdCapKey, -5);
    EXPECT_EQ(ServiceHub::adInterval(*app), 0.0);
}

}  // namespace
}  // namespace bm
