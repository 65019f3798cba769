// The main menu: consent dialog, server-region window, prize payouts, the timed-reward screen,
// the new-player achievement and the screenshot share, on headless Apps.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <filesystem>
#include <memory>

#include "frontend/Menuscript.h"
#include "frontend/TimedRewardScreen.h"
#include "platform/core/GameObject.h"
#include "platform/gui/ui/Button.h"
#include "platform/gui/ui/Text.h"
#include "platform/kits/Kits.h"
#include "platform/net/InMemoryNetwork.h"
#include "platform/net/view/Network.h"
#include "platform/render/Bitmap.h"
#include "platform/render/CachePath.h"
#include "platform/store/PlainStore.h"
#include "platform/store/SecureStore.h"
#include "platform/web/ShareSheet.h"
#include "platform/web/UrlOpener.h"
#include "services/ServiceHub.h"
#include "tests/frontend/menu/MenuTestSupport.h"

namespace bm {
namespace {

using test::kDt;

// One launch of the game on a profile directory that outlives it.
struct Launch {
    std::unique_ptr<App> app;
    // Each launch gets a network of its own, so a region seen after a restart can't have survived
    // in the client and must come from the profile.
    std::shared_ptr<net::InMemoryNetwork> network = net::InMemoryNetwork::create();
    // The scene builder sets these two pointers; they are null until the scene has loaded, and the
    // App owns the objects.
    Menuscript* menu = nullptr;
    GameObject* popup = nullptr;

    // Kits and network are installed before the menu scene is loaded, so that the menu finds them
    // when it starts. Passing false for the network gives a launch without a multiplayer client.
    Launch(const std::filesystem::path& profile, KitsOptions kitOptions = {}, bool withNetwork = true) {
        app = std::make_unique<App>(test::testOptions(profile));
        installKits(*app, std::move(kitOptions));
        if (withNetwork) {
            Network::install(*app, network->endpoint());
            // A marker that is no region code: a test that later reads "eu" knows that the menu
            // replaced it.
            client().settings().preferredRegion = "configured";
        }
        // The builder captures this and writes to the members, so a Launch must stay at its
        // address for as long as the App may build the scene.
        test::registerMenuScenes(*app, [this](App& a) {
            popup = &a.createObject("GDPR Popup");
            // Hidden at first, so that a visible popup proves that the menu opened it.
            popup->SetActive(false);
            GameObject& root = a.createObject("Menu");
            menu = &root.AddComponent<Menuscript>();
            menu->GDPR_Popup = popup;
        });
        app->LoadSceneNow(0);
        app->frame(kDt);  // Start, then the first GUI passes
    }
    // Needs a launch with a network, since the result of the lookup is dereferenced unchecked.
    net::RoomClient& client() { return Network::of(*app)->client(); }
    const DrawList& drawList() { return app->gui().drawList(); }
    // Reads the last drawn frame, so after a change of state a frame has to run before this can
    // tell.
    bool regionWindowShown() { return drawList().find(DrawKind::Label, "Server Region") != nullptr; }
    // A first launch asks for the consent first; the region window follows the answer.
    void answerConsent() {
        menu->OnUserClickAccept();
        // Draws the region window, so that a test can click its buttons straight away.
        app->frame(kDt);
    }
};

struct MenuscriptTest : ::testing::Test {
    test::TempDir dir;
};

TEST_F(MenuscriptTest, FirstLaunchAsksForConsentAndRegionThenLaterLaunchesDoNot) {
    {
        Launch first(dir.path());
        EXPECT_TRUE(first.popup->activeSelf());
        EXPECT_EQ(first.menu->currentWindow, CurrentWindow::Profile);
        EXPECT_FALSE(first.regionWindowShown()) << "one dialog at a time: the region waits for the consent";
        // Nothing has been chosen or stored yet, but the first region is already applied in place
        // of the marker.
        EXPECT_EQ(first.client().settings().preferredRegion, "eu");

        first.menu->OnUserClickCancel();
        EXPECT_FALSE(first.popup->activeSelf());
        // Refusing is an answer too: the key is stored, so the dialog stays away at the next
        // launch.
        EXPECT_TRUE(first.app->plainStore().HasKey("GpdrSelected"));
        first.app->frame(kDt);
        EXPECT_TRUE(first.regionWindowShown());
        // The window sits in the middle of the 1280 x 720 screen.
        const DrawEntry* window = first.drawList().findAll(DrawKind::Window).at(0);
        // The corner lies at 640 - 150 = 490 and 360 - 165 = 195.
        EXPECT_EQ(window->screenRect, Rect(1280 / 2 - 150, 720 / 2 - 165, 310, 300));
        auto* ads = kits(*first.app).localAds();
        ASSERT_NE(ads, nullptr);
        test::clickButton(*first.app, "Close");
        EXPECT_EQ(first.menu->currentWindow, CurrentWindow::Main);
        // The next launch reads the profile from disk, so the stores are written out before this
        // App ends.
        first.app->flushStores();
    }
    Launch later(dir.path());
    EXPECT_FALSE(later.popup->activeSelf());
    EXPECT_EQ(later.menu->currentWindow, CurrentWindow::Main);
    EXPECT_FALSE(later.regionWindowShown());
    // The stored region (the first, which Close kept) is the one played on after a restart.
    EXPECT_EQ(later.client().settings().preferredRegion, "eu");
}

TEST_F(MenuscriptTest, ConsentAnswersReachTheAdServiceAndAreStoredAtOnce) {
    for (bool accept : {true, false}) {
        // Each answer gets a fresh profile, because a stored answer would keep the dialog from
        // asking again.
        test::TempDir profile;
        {
            Launch l(profile.path());
            if (accept) l.menu->OnUserClickAccept();
            else l.menu->OnUserClickCancel();
            EXPECT_EQ(kits(*l.app).localAds()->hasUserConsent(), accept);
            // No flush on quit: the answer was flushed when given.
            l.app->plainStore().SetInt("unflushed", 1);
        }
        // A bare App without a menu: nothing here could store the answer afresh, so the key must
        // have come from disk.
        App again(test::testOptions(profile.path()));
        EXPECT_TRUE(again.plainStore().HasKey("GpdrSelected"));
    }
}

TEST_F(MenuscriptTest, RegionArrowsStoreTheIndexAndSaveAppliesTheStoredRegion) {
    Launch l(dir.path());
    l.answerConsent();
    PlainStore& store = l.app->plainStore();

    // Walk to the last region: ">" is then disabled, "Save" and "Close" stay enabled.
    for (int i = 0; i < 12; ++i) {
        test::clickButton(*l.app, ">");
        // Starting from index 0, twelve clicks reach index 12, the last of thirteen entries.
        ASSERT_EQ(l.menu->selectedFrom, i + 1);
    }
    l.app->frame(kDt);  // the name label is drawn before ">" reacts
    EXPECT_EQ(store.GetInt("SelectedFrom"), 12);
    ASSERT_TRUE(test::drawn(*l.app, DrawKind::Label, "Russia East"));
    EXPECT_FALSE(test::drawn(*l.app, DrawKind::Button, ">")->enabled);
    EXPECT_TRUE(test::drawn(*l.app, DrawKind::Button, "<")->enabled);
    EXPECT_TRUE(test::drawn(*l.app, DrawKind::Button, "Save")->enabled);
    EXPECT_TRUE(test::drawn(*l.app, DrawKind::Button, "Close")->enabled);
    test::clickButton(*l.app, ">");  // disabled: nothing changes
    EXPECT_EQ(l.menu->selectedFrom, 12);
    test::clickButton(*l.app, "Save");
    EXPECT_EQ(l.client().settings().preferredRegion, "rue");
    EXPECT_EQ(l.menu->currentWindow, CurrentWindow::Main);

    // "-None-" leaves the preferred region as it is.
    l.menu->Profile();
    // The buttons are looked up in the last drawn frame, so the reopened window has to be drawn
    // before the first click.
    l.app->frame(kDt);
    // Eight steps back from index 12 end on index 4, the "-None-" entry.
    for (int i = 0; i < 8; ++i) test::clickButton(*l.app, "<");
    l.app->frame(kDt);
    ASSERT_TRUE(test::drawn(*l.app, DrawKind::Label, "-None-"));
    test::clickButton(*l.app, "Save");
    EXPECT_EQ(l.client().settings().preferredRegion, "rue");

    // At index 0 "<" is disabled.
    l.menu->Profile();
    l.app->frame(kDt);
    // Four more steps lead from index 4 to the start of the list.
    for (int i = 0; i < 4; ++i) test::clickButton(*l.app, "<");
    EXPECT_EQ(l.menu->selectedFrom, 0);
    l.app->frame(kDt);
    EXPECT_FALSE(test::drawn(*l.app, DrawKind::Button, "<")->enabled);
}

// The region saved in an earlier run is shown and applied after a restart; an edited index outside
// the list falls back to the first region.
TEST_F(MenuscriptTest, TheSavedRegionIsShownAndAppliedAfterARestart) {
    struct Case {
        int stored;
        const char* shown;
        const char* code;
    };
    // 7 is a valid index; 99 and -3 miss the list of thirteen on either side.
    for (const Case c : {Case{7, "South America", "sa"}, Case{99, "Europe", "eu"}, Case{-3, "Europe", "eu"}}) {
        SCOPED_TRACE(c.stored);
        test::TempDir profile;
        {
            App setup(test::testOptions(profile.path()));
            setup.plainStore().SetInt("SelectedFrom", c.stored);
            // With the consent already answered, its dialog does not hold back the region window.
            setup.plainStore().SetString("GpdrSelected", "Selected");
            setup.flushStores();
        }
        Launch l(profile.path());
        // Checked before the window is opened: the stored region is applied by the start of the
        // menu, without Save.
        EXPECT_EQ(l.client().settings().preferredRegion, c.code);
        l.menu->Profile();
        l.app->frame(kDt);
        EXPECT_TRUE(test::drawn(*l.app, DrawKind::Label, c.shown));
        test::clickButton(*l.app, "Save");
        EXPECT_EQ(l.client().settings().preferredRegion, c.stored == 7 ? "sa" : "eu");
    }
}

TEST_F(MenuscriptTest, CloseStoresTheShownIndexOnlyWhenNoneIsStored) {
    {
        Launch first(dir.path());
        first.answerConsent();
        EXPECT_FALSE(first.app->plainStore().HasKey("SelectedFrom"));
        test::clickButton(*first.app, "Close");
        EXPECT_TRUE(first.app->plainStore().HasKey("SelectedFrom"));
        // The default of -1 tells a stored 0 from a missing key.
        EXPECT_EQ(first.app->plainStore().GetInt("SelectedFrom", -1), 0);
        // Written past the window, so that the Close of the next launch meets an index that it
        // must not replace with its own.
        first.app->plainStore().SetInt("SelectedFrom", 9);
        first.app->flushStores();
    }
    Launch later(dir.path());
    later.menu->Profile();
    later.app->frame(kDt);
    test::clickButton(*later.app, "Close");
    EXPECT_EQ(later.app->plainStore().GetInt("SelectedFrom"), 9);
}

TEST_F(MenuscriptTest, WithoutAMultiplayerClientTheRegionIsOnlyLogged) {
    Launch l(dir.path(), {}, false);
    // The launch has already run the menu's first frame, so the warning is there without further
    // steps.
    EXPECT_TRUE(l.app->log().contains(LogLevel::Warning, "preferred region is not applied"));
}

// Replaces both reward lists. A test that needs its own prizes in one of them passes the kit's
// defaults for the other, and its single prize then has index 0.
KitsOptions prizes(std::vector<RewardRecord> daily, std::vector<RewardRecord> timed) {
    KitsOptions o;
    o.rewardTimers.dailyRewards = std::move(daily);
    o.rewardTimers.timedRewards = std::move(timed);
    return o;
}

TEST_F(MenuscriptTest, DailyPrizesAddTheAmountAndAddKeysOrSetTheirSkin) {
    struct Case {
        std::string unit;
        int amount;
        std::string key;  // the int key the unit sets to 1, if any
    } cases[] = {{"Key", 1, "key0"}, {"RPG Legendary", 3, "RPG"}, {"SAR21", 2, "Sar21"}, {"Gold", 5, ""}};
    for (const Case& c : cases) {
        test::TempDir profile;
        Launch l(profile.path(), prizes({{c.unit, c.amount, {}}}, LocalRewardTimers::defaultTimedRewards()));
        SecureStore& store = l.app->secureStore();
        // Values other than zero tell adding from setting. "Key" with amount 1 turns 2.5 into 3.5
        // and 7 keys into 8; "RPG Legendary" with amount 3 gives 5.5 and sets RPG to 1.
        store.SetFloat("Balance2", 2.5f);
        store.SetInt("key0", 7);
        // The claim raises the event that the menu pays on. No frame runs before the checks, so
        // the payout has to happen inside this call.
        ASSERT_TRUE(kits(*l.app).rewardTimers().claimDailyPrize()) << c.unit;
        EXPECT_FLOAT_EQ(store.GetFloat("Balance2"), 2.5f + static_cast<float>(c.amount)) << c.unit;
        if (c.key.empty()) {
            EXPECT_EQ(store.GetInt("key0"), 7);
        } else {
            // A key prize adds its keys; a skin prize wears its skin.
            EXPECT_EQ(store.GetInt(c.key), c.key == "key0" ? 7 + c.amount : 1) << c.unit;
        }
        // The unit and then the amount are logged.
        auto lines = l.app->log().lines();
        auto unitLine = std::find_if(lines.begin(), lines.end(), [&](const LogLine& x) { return x.text == c.unit; });
        // The line after the unit's may be looked at only once the unit's own line is known to
        // exist.
        ASSERT_NE(unitLine, lines.end());
        ASSERT_NE(unitLine + 1, lines.end());
        EXPECT_EQ((unitLine + 1)->text, std::to_string(c.amount));
    }
}

TEST_F(MenuscriptTest, TimedPrizesSetTheirSkinOrAddATenthOfMoney) {
    struct Case {
        int index;
        std::string key;
        int value;
    } cases[] = {{0, "key0", 1}, {1, "AK47", 4},   {2, "MP5", 2},    {3, "M87", 2},
                 {5, "Deagle", 2}, {6, "Blaser", 2}, {7, "RPG", 1}};
    for (const Case& c : cases) {
        test::TempDir profile;
        Launch l(profile.path());
        // Calls the payout directly, past the reward timer, so that each index can be tried
        // without waiting for a claim.
        l.menu->OnClaimPrizeTimedRewards(c.index);
        EXPECT_EQ(l.app->secureStore().GetInt(c.key), c.value) << c.index;
        // Unlike the daily prizes, these leave the money balance untouched.
        EXPECT_FALSE(l.app->secureStore().HasKey("Balance2")) << c.index;
    }
    {
        // A key prize adds to the keys held: 5 keys become 6, not 1.
        test::TempDir profile;
        Launch l(profile.path());
        l.app->secureStore().SetInt("key0", 5);
        l.menu->OnClaimPrizeTimedRewards(0);
        EXPECT_EQ(l.app->secureStore().GetInt("key0"), 6);
    }
    // "Money" adds exactly 0.1, whatever its amount.
    Launch l(dir.path(), prizes(LocalRewardTimers::defaultDailyRewards(), {{"Money", 25, {}}}));
    l.app->secureStore().SetFloat("Balance2", 1.0f);
    // Goes through the timer this time, which shows that a claim reaches the menu with the right
    // index.
    ASSERT_TRUE(kits(*l.app).rewardTimers().claimTimedPrize(0));
    EXPECT_FLOAT_EQ(l.app->secureStore().GetFloat("Balance2"), 1.1f);
    // An index outside the list pays nothing and says so.
    l.menu->OnClaimPrizeTimedRewards(99);
    EXPECT_FLOAT_EQ(l.app->secureStore().GetFloat("Balance2"), 1.1f);
    EXPECT_TRUE(l.app->log().contains(LogLevel::Error, "no timed reward 99"));
}

TEST_F(MenuscriptTest, PayoutsStopWhileTheMenuIsDisabled) {
    Launch l(dir.path());
    l.menu->setEnabled(false);
    // The claim itself succeeds, since the timer doesn't depend on the menu, but with the menu
    // disabled nobody pays it out.
    ASSERT_TRUE(kits(*l.app).rewardTimers().claimDailyPrize());
    EXPECT_FALSE(l.app->secureStore().HasKey("Balance2"));
    l.menu->setEnabled(true);
    // The daily prize has been claimed above, so the event is raised by hand to show that the
    // enabled menu listens again.
    kits(*l.app).rewardTimers().onDailyClaimPrize.emit(0);
    EXPECT_TRUE(l.app->secureStore().HasKey("Balance2"));
}

TEST_F(MenuscriptTest, NewPlayerAchievementIsUnlockedOnceSignedIn) {
    // Built by hand instead of with Launch, because the player has to be signed in before the menu
    // starts.
    auto app = std::make_unique<App>(test::testOptions(dir.path()));
    Kits& k = installKits(*app, {});
    bool signedIn = false;
    k.gameServices().activate();
    k.gameServices().authenticate([&](SignInStatus s) { signedIn = s == SignInStatus::Success; });
    // The answer arrives while frames run, so the test waits for it before going on.
    ASSERT_TRUE(test::framesUntil(*app, [&] { return signedIn; }));

    test::registerMenuScenes(*app, [](App& a) { a.createObject("Menu").AddComponent<Menuscript>(); });
    app->LoadSceneNow(0);
    ASSERT_TRUE(test::framesUntil(*app, [&] { return app->log().contains("Achievement Unlock completed: "); }));
    bool completed = false;
    // Asks the service itself, so the test does not rest on the log line alone.
    k.gameServices().loadAchievements([&](const std::vector<AchievementState>& list) {
        for (auto& a : list)
            if (a.id == k.settings().newPlayerAchievementId) completed = a.completed;
    });
    ASSERT_TRUE(test::framesUntil(*app, [&] { return completed; }));

    // Signed out, the list is empty and nothing is unlocked.
    test::TempDir other;
    Launch signedOut(other.path());
    // Gives an unlock two seconds' worth of frames at 60 per second, or a similar span, to show up
    // before its absence is checked.
    signedOut.app->frames(120, kDt);
    EXPECT_FALSE(signedOut.app->log().contains("Achievement Unlock completed: "));
}

TEST_F(MenuscriptTest, ButtonsLoadTheirScenesAndOpenTheirPages) {
    struct Case {
        void (Menuscript::*press)();
        int scene;
    } scenes[] = {{&Menuscript::Roomlist, 1}, {&Menuscript::CaseSimulator, 28}, {&Menuscript::WeaponWorkshop, 31}};
    for (const Case& c : scenes) {
        test::TempDir profile;
        // Every press leaves the menu scene, so each case starts from a launch of its own.
        Launch l(profile.path());
        (l.menu->*c.press)();
        l.app->frame(kDt);
        EXPECT_EQ(l.app->sceneBuildIndex(), c.scene);
    }
    Launch l(dir.path());
    l.menu->OnUserClickPrivacyPolicy();
    l.menu->Discord();
    const Settings& s = kits(*l.app).settings();
    // The pages are compared in the order of the two calls above.
    EXPECT_EQ(UrlOpener::opened(*l.app), (std::vector<std::string>{s.privacyPolicyUrl, s.communityInviteUrl}));
    l.menu->Leaderboard();
    EXPECT_EQ(kits(*l.app).localGameServices()->defaultLeaderboard(), s.leaderboardId);
}

TEST_F(MenuscriptTest, InviteFriendsSharesTheFramesPictureWithSubjectTextAndLink) {
    test::TempDir cache;
    ::setenv("XDG_CACHE_HOME", cache.path().c_str(), 1);
    // Asked for after the cache variable is set, so that the path lies in the test's own
    // directory.
    const std::filesystem::path file = temporaryCachePath() / "brakmoor-shared.png";
    {
        // A leftover from an earlier share: if it were not replaced, reading the file as a picture
        // below would fail. The inner scope closes the stream, so the text is on disk before the
        // share starts.
        std::ofstream old(file);
        old << "an earlier share";
    }
    Launch l(dir.path());
    l.menu->InviteFriends();
    EXPECT_TRUE(ShareSheet::shared(*l.app).empty());  // it waits for the end of the frame
    ASSERT_TRUE(test::framesUntil(*l.app, [&] { return l.app->log().contains("Share result: "); }));
    EXPECT_TRUE(l.app->log().contains("Share result: Shared, selected app: recorded"));

    ASSERT_EQ(ShareSheet::shared(*l.app).size(), 1u);
    const ShareRequest& r = ShareSheet::shared(*l.app)[0];
    EXPECT_EQ(r.file, file);
    EXPECT_EQ(r.subject, "Brakmoor");
    EXPECT_EQ(r.text, "Play Now");
    EXPECT_EQ(r.url, kits(*l.app).settings().storeListingUrl);
    auto png = Bitmap::readFile(file, 4096);
    ASSERT_TRUE(png.has_value());
    // The picture has the full size of the test's 1280 x 720 screen.
    EXPECT_EQ(png->width, 1280);
    EXPECT_EQ(png->height, 720);
    ::unsetenv("XDG_CACHE_HOME");
}

// ---- the timed-reward screen ----

struct TimedScreen {
    std::unique_ptr<Launch> launch;
    TimedRewardScreen* screen = nullptr;
    std::array<Button*, 8> buttons{};
    Text* status = nullptr;
    int hubAsks = 0;

    WallTime now = std::chrono::system_clock::time_point(std::chrono::hours(24 * 365 * 50));

    explicit TimedScreen(const std::filesystem::path& profile) {
        KitsOptions o;
        // The clock reads the member at each call, so a test moves time by changing it. The
        // captured this means that the object must not be copied or moved.
        o.clock = [this] { return now; };
        launch = std::make_unique<Launch>(profile, std::move(o));
        App& a = *launch->app;
        GameObject& root = a.createObject("Timed Rewards");
        status = &a.createObject("Status", &root).AddComponent<Text>();
        // One button for each reward index from 0 to 7; the position in the array is the index
        // that is claimed.
        for (int i = 0; i < 8; ++i) buttons[i] = &a.createObject("Prize " + std::to_string(i), &root).AddComponent<Button>();
        screen = &root.AddComponent<TimedRewardScreen>();
        // The references are filled in after the component is added but before the first frame, in
        // which the screen starts using them.
        screen->statusText = status;
        for (int i = 0; i < 8; ++i) screen->buttons[i] = buttons[i];
        a.frame(kDt);
    }
    App& app() { return *launch->app; }
    // True when all eight buttons are in the given state. Passing false asks for all of them to be
    // disabled, which is not the same as negating the result for true.
    bool allInteractable(bool on) {
        for (Button* b : buttons)
            if (b->interactable != on) return false;
        return true;
    }
};

TEST_F(MenuscriptTest, TimedRewardScreenClaimsOnlyForAWatchedAdvertisementAndSaysWhatWasWon) {
    TimedScreen t(dir.path());
    // The timer has not run yet on a fresh profile: the reward is ready at once.
    EXPECT_TRUE(t.allInteractable(true));
    EXPECT_EQ(t.status->text, "Reward Ready!");

    // No advertisement to show: the press claims nothing, says so, and may be tried again.
    t.buttons[2]->Press();
    EXPECT_EQ(t.status->text, TimedRewardScreen::kNoVideoText);
    EXPECT_TRUE(t.allInteractable(true));
    EXPECT_FALSE(t.app().secureStore().HasKey("MP5"));
    EXPECT_FALSE(t.app().secureStore().HasKey("Timedreward"));
    EXPECT_TRUE(kits(t.app()).rewardTimers().timedCanClaim());

    // The advertisement watched: a skin reward marks the skins as timed-reward skins, claims, is
    // paid by the menu and named on the screen.
    t.screen->videoFinished(2);
    EXPECT_EQ(t.app().secureStore().GetInt("Timedreward"), 1);
    // Index 2 pays the same MP5 value as in the menu's own prize test above.
    EXPECT_EQ(t.app().secureStore().GetInt("MP5"), 2);
    EXPECT_FALSE(kits(t.app()).rewardTimers().timedCanClaim());
    t.app().frame(kDt);
    EXPECT_EQ(t.status->text, "You won MP5 | Wings (worn for now)");
    // A second completion of the same reward pays nothing more.
    t.screen->videoFinished(2);
    EXPECT_EQ(t.app().secureStore().GetInt("MP5"), 2);

    // Then the status shows the time left as hours, minutes and seconds.
    t.now += std::chrono::seconds(3600 + 120 + 3);
    // The win text holds the status for kWinSeconds, so the frames run just past that. They do not
    // move the test's clock, which keeps the time left exact.
    t.app().frames(static_cast<int>(TimedRewardScreen::kWinSeconds / kDt) + 2, kDt);
    // The wait is four hours: 4:00:00 less the 1:02:03 that has passed leaves 2:57:57.
    EXPECT_EQ(t.status->text, "02:57:57");
}

TEST_F(MenuscriptTest, TimedRewardScreenLeavesTheSkinMarkAloneForKeyAndMoney) {
    // Index 0 is the key prize and index 4 the money prize; neither is a skin.
    for (int index : {0, 4}) {
        test::TempDir profile;
        TimedScreen t(profile.path());
        t.app().secureStore().SetInt("key0", 5);
        t.screen->videoFinished(index);
        EXPECT_FALSE(t.app().secureStore().HasKey("Timedreward")) << index;
        // The reward is used up all the same: only the skin mark is left out.
        EXPECT_FALSE(kits(t.app()).rewardTimers().timedCanClaim()) << index;
        if (index == 0) {
            EXPECT_EQ(t.app().secureStore().GetInt("key0"), 6) << "a key prize adds a key";
        }
    }
}

}  // namespace
}  // namespace bm
