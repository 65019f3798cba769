/*
 * Runs the local advertisement kit inside a test App and checks loading, showing, rewards, error
 * answers and blocked clicks. A test first sets options, then calls make(), which installs the
 * kit, subscribes to its signals and starts the SDK. After that, time passes only through frames,
 * and answers arrive while frames run. The signals append short names to events, so the order of
 * the list is the order in which the kit reported things.
 */
#include <gtest/gtest.h>

#include "platform/core/GameObject.h"
#include "tests/fixtures/TestApp.h"
#include "tests/platform/kits/KitsTestSupport.h"

namespace bm {
namespace {

const std::string kUnit = "0123456789abcdef";

struct AdFixture : ::testing::Test {
    test::TempDir dir;
    test::ManualClock clock;
    App app{test::testOptions(dir.path())};
    KitsOptions options = test::quietKits(clock);
    // Not owned: the pointer comes from the kits installed in app. It is null until make() has
    // run.
    LocalAdMediation* ads = nullptr;
    std::vector<std::string> events;
    // Declared last, so the subscriptions are destroyed before events and app, which their
    // callbacks and signals belong to.
    std::vector<Subscription> subs;

    void make() {
        // The options are handed over here, so a test has to change them before it calls make().
        ads = installKits(app, options).localAds();
        // The signals carry different payloads after the unit id. The generic callback accepts
        // them all and keeps only the name.
        auto add = [this](auto& signal, std::string name) {
            subs.push_back(signal.subscribe([this, name](const std::string&, const auto&...) { events.push_back(name); }));
        };
        add(ads->interstitial.loaded, "inter loaded");
        add(ads->interstitial.loadFailed, "inter failed");
        add(ads->interstitial.displayed, "inter displayed");
        add(ads->interstitial.clicked, "inter clicked");
        add(ads->interstitial.hidden, "inter hidden");
        add(ads->interstitial.displayFailed, "inter display failed");
        add(ads->interstitial.revenuePaid, "inter revenue");
        add(ads->rewarded.loaded, "rewarded loaded");
        add(ads->rewarded.displayed, "rewarded displayed");
        add(ads->rewarded.revenuePaid, "rewarded revenue");
        add(ads->rewarded.hidden, "rewarded hidden");
        add(ads->rewarded.receivedReward, "reward");
        ads->setSdkKey(Settings{}.adSdkKey);
        ads->initializeSdk();
    }
    void run(double secondsOfFrames, float dt = 0.25f) {
        // The small tolerance stops a rounding error in t from adding an extra frame. With the
        // default step, run(0.75) gives exactly three frames.
        for (double t = 0; t < secondsOfFrames - 1e-9; t += dt) app.frame(dt);
    }
    const DrawEntry* adWindow() { return app.gui().drawList().find(DrawKind::Window, AdOverlay::kTitle); }
};

TEST_F(AdFixture, LoadAnswersAfterItsDelayAndShowsAFullScreenOverlay) {
    // The three values are the answer delay in seconds, the fill rate and the failure rate. Here
    // each request is filled after one second.
    options.ads.interstitial = {1.0, 1.0, 0};
    make();
    run(0.25);  // the SDK initialises in its first frame
    ads->loadInterstitial(kUnit);
    // Three frames reach 0.75 s of the one-second delay, so the advertisement is not ready yet.
    // The fourth frame below completes it.
    run(0.75);
    EXPECT_FALSE(ads->isInterstitialReady(kUnit));
    run(0.25);
    EXPECT_TRUE(ads->isInterstitialReady(kUnit));
    EXPECT_EQ(events, (std::vector<std::string>{"inter loaded"}));

    ads->showInterstitial(kUnit);
    EXPECT_FALSE(ads->isInterstitialReady(kUnit)) << "a shown advertisement is used up";
    run(0.25);
    const DrawEntry* w = adWindow();
    ASSERT_NE(w, nullptr) << app.gui().drawList().describe();
    EXPECT_EQ(w->screenRect.width, app.gui().screenSize().x);
    EXPECT_EQ(w->screenRect.height, app.gui().screenSize().y);
    // clickButton looks the button up in the last drawn frame and then runs a frame itself, so the
    // click has been handled when it returns.
    ASSERT_TRUE(test::clickButton(app, AdOverlay::kLearnMoreButton));
    ASSERT_TRUE(test::clickButton(app, AdOverlay::kCloseButton));
    run(0.5);
    EXPECT_EQ(adWindow(), nullptr);
    EXPECT_FALSE(ads->isShowing());
    EXPECT_EQ(events, (std::vector<std::string>{"inter loaded", "inter displayed", "inter revenue", "inter clicked",
                                                "inter hidden"}));
}

TEST_F(AdFixture, OverlayBlocksTheGameButtonsBelowIt) {
    options.ads.interstitial = {0, 1.0, 0};
    make();
    struct GameButton : Component {
        int presses = 0;
        void OnGUI() override {
            Vector2 s = gui().screenSize();
            if (gui().Button(Rect(s.x - 130, 10, 120, 40), "Play")) ++presses;
        }
    };
    // The component is drawn in each frame, also while the overlay is up, so its button stays in
    // the draw list and could receive the click.
    auto& button = app.createObject("Menu").AddComponent<GameButton>();
    ads->loadInterstitial(kUnit);
    run(0.5);
    ads->showInterstitial(kUnit);
    run(0.5);
    // The game's button lies exactly under the overlay's close button.
    const DrawEntry* play = app.gui().drawList().find(DrawKind::Button, "Play");
    ASSERT_NE(play, nullptr);
    app.input().click(play->screenRect.center());
    run(0.5);
    EXPECT_EQ(button.presses, 0);
    EXPECT_FALSE(ads->isShowing()) << "the click closed the advertisement instead";
    // The same point is clicked again. With the overlay gone, the press now reaches the game's
    // button, which proves that the position was right the first time.
    app.input().click(play->screenRect.center());
    run(0.5);
    EXPECT_EQ(button.presses, 1);
}

TEST_F(AdFixture, RewardOnlyWhenWatchedToTheEnd) {
    options.ads.rewarded = {0.5, 1.0, 0};
    options.ads.rewardedDuration = 5;
    make();
    run(0.25);
    // The advertisement lasts 5 s: closing after 2 s must bring no reward, closing after 5 s
    // exactly one. A new advertisement is loaded each time, because showing one uses it up.
    for (double watch : {2.0, 5.0}) {
        events.clear();
        ads->loadRewardedAd(kUnit);
        run(0.5);
        ASSERT_TRUE(ads->isRewardedAdReady(kUnit));
        ads->showRewardedAd(kUnit);
        run(watch);
        // The label tells the player the state before closing: a countdown while the time runs, a
        // confirmation once it is over.
        ASSERT_NE(app.gui().drawList().findContaining(DrawKind::Label, watch < 5 ? "Reward in" : "Reward granted"), nullptr)
            << app.gui().drawList().describe();
        ASSERT_TRUE(test::clickButton(app, AdOverlay::kCloseButton));
        run(0.25);
        bool rewarded = std::count(events.begin(), events.end(), "reward") == 1;
        EXPECT_EQ(rewarded, watch >= 5) << "watched " << watch << " s";
        // Hiding must be the last event, so a reward is always reported before the overlay is
        // announced as closed.
        EXPECT_EQ(events.back(), "rewarded hidden");
    }
}

TEST_F(AdFixture, FillAndFailureRatesDecideTheAnswer) {
    struct Case {
        double fill, failure;
        AdErrorCode expected;
    };
    // In the second case both rates are 1 and the network error is expected, so failure takes
    // precedence over fill.
    for (Case c : {Case{0, 0, AdErrorCode::NoFill}, Case{1, 1, AdErrorCode::NetworkError}}) {
        test::TempDir d;
        App a(test::testOptions(d.path()));
        auto o = test::quietKits(clock);
        o.ads.interstitial = {0.5, c.fill, c.failure};
        auto* kit = installKits(a, o).localAds();
        kit->setSdkKey(Settings{}.adSdkKey);
        kit->initializeSdk();
        std::vector<AdErrorCode> codes;
        auto sub = kit->interstitial.loadFailed.subscribe([&](const std::string&, const AdError& e) { codes.push_back(e.code); });
        kit->loadInterstitial(kUnit);
        // Four frames make one second, enough for the start of the SDK and the half-second delay.
        a.frames(4, 0.25f);
        EXPECT_EQ(codes, (std::vector<AdErrorCode>{c.expected}));
        EXPECT_FALSE(kit->isInterstitialReady(kUnit));
    }
    // A fill rate between the ends fills some requests and not others, the same way for a seed.
    auto count = [&](std::uint64_t seed) {
        test::TempDir d;
        // The seed goes into the App's options, and with it the sequence of fills is repeatable.
        App a(test::testOptions(d.path(), seed));
        auto o = test::quietKits(clock);
        o.ads.interstitial = {0, 0.5, 0};
        auto* kit = installKits(a, o).localAds();
        kit->setSdkKey(Settings{}.adSdkKey);
        kit->initializeSdk();
        int filled = 0;
        auto sub = kit->interstitial.loaded.subscribe([&](const std::string&, const AdInfo&) { ++filled; });
        auto sub2 = kit->interstitial.loadFailed.subscribe([&](const std::string&, const AdError&) {});
        for (int i = 0; i < 200; ++i) {
            kit->loadInterstitial(kUnit);
            a.frame(0.1f);
            if (kit->isInterstitialReady(kUnit)) {
                // Show and close a filled advertisement, so that the next round starts with none
                // ready and its request is decided afresh.
                kit->showInterstitial(kUnit);
                a.frame(0.1f);
                EXPECT_TRUE(test::clickButton(a, AdOverlay::kCloseButton));
                a.frame(0.1f);
            }
        }
        return filled;
    };
    int filled = count(7);
    // With a fill rate of 0.5, about 100 of 200 requests are filled. The standard deviation is
    // about 7, so the limits of 50 and 150 leave ample room for another random sequence.
    EXPECT_GT(filled, 50);
    EXPECT_LT(filled, 150);
    EXPECT_EQ(count(7), filled);
}

TEST_F(AdFixture, LoadsWaitForInitialisationAndFailWithABadKey) {
    // The SDK needs 2 s to start and a load another 0.5 s. After 1.5 s a load that had not waited
    // would already have answered; after 2.5 s the waiting one has.
    options.ads.initDelay = 2;
    options.ads.interstitial = {0.5, 1, 0};
    make();
    ads->loadInterstitial(kUnit);
    run(1.5);
    EXPECT_TRUE(events.empty()) << "no answer before the SDK is up";
    run(1.0);
    EXPECT_EQ(events, (std::vector<std::string>{"inter loaded"}));

    test::TempDir d;
    App a(test::testOptions(d.path()));
    auto o = test::quietKits(clock);
    auto* kit = installKits(a, o).localAds();
    kit->setSdkKey("not-a-key");
    // Starts as true, so that only the callback can make the check below pass.
    bool initOk = true;
    auto s1 = kit->onSdkInitialized.subscribe([&](const AdSdkConfiguration& c) { initOk = c.isSuccessfullyInitialized; });
    std::vector<AdErrorCode> codes;
    auto s2 = kit->interstitial.loadFailed.subscribe([&](const std::string&, const AdError& e) { codes.push_back(e.code); });
    kit->initializeSdk();
    kit->loadInterstitial(kUnit);
    a.frames(10, 0.25f);
    EXPECT_FALSE(initOk);
    EXPECT_EQ(codes, (std::vector<AdErrorCode>{AdErrorCode::SdkNotInitialized}));
    // A rejected key must not be written to the log.
    EXPECT_FALSE(a.log().contains("not-a-key"));
}

TEST_F(AdFixture, ShowWithoutAnAdvertisementFailsToDisplay) {
    make();
    // make() records no display failure for rewarded advertisements, so only the interstitial call
    // below adds an entry to events.
    ads->showRewardedAd(kUnit);
    ads->showInterstitial(kUnit);
    run(0.25);
    EXPECT_EQ(events, (std::vector<std::string>{"inter display failed"}));
    EXPECT_EQ(adWindow(), nullptr);
}

}  // namespace
}  // namespace bm
