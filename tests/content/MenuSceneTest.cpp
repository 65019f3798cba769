// The menu scene as the game builds it (build index 0, and 29 for the inventory): the first-run
// consent dialog and region window, the buttons that lead to the other scenes, the key shop, the
// panel switches and the exit dialog, the experience bonuses, the reward claims, and the layout
// at the two screen sizes, all driven through clicks on what was drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "content/Catalogues.h"
#include "content/RewardLists.h"
#include "content/scenes/MenuScene.h"
#include "frontend/Menuscript.h"
#include "frontend/Navigation.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/App.h"
#include "platform/core/GameObject.h"
#include "platform/gui/DrawList.h"
#include "platform/gui/Gui.h"
#include "platform/gui/GuiSkin.h"
#include "platform/gui/ui/Image.h"
#include "platform/input/Input.h"
#include "platform/kits/Kits.h"
#include "platform/store/PlainStore.h"
#include "platform/store/SecureStore.h"
#include "platform/web/ShareSheet.h"
#include "platform/web/UrlOpener.h"
#include "profile/PendingBonuses.h"
#include "services/ServiceHub.h"
#include "tests/fixtures/TestApp.h"

namespace bm::content {
namespace {

using test::kDt;

// One launch of the game on a profile directory that outlives it.
struct Launch {
    // Created in the constructor once the options are complete. The destructor's body runs before
    // this member is destroyed, so the stores can still be flushed there.
    std::unique_ptr<App> app;

    // The order matters: kits and scenes are registered first, then beforeStart writes saved
    // values, and after that the scene loads, so the menu finds those values on its first read.
    // The profile directory is not owned and must outlive the Launch.
    Launch(const std::filesystem::path& profile, int scene = kMenuBuildIndex, int width = 1280, int height = 720,
           KitsOptions kitOptions = {}, const std::function<void(App&)>& beforeStart = {}) {
        AppOptions o = test::testOptions(profile);
        o.screenWidth = width;
        o.screenHeight = height;
        app = std::make_unique<App>(o);
        // The layout checks read the size back from here to know where the screen ends.
        app->screen().width = width;
        app->screen().height = height;
        installKits(*app, std::move(kitOptions));
        // One builder serves both indices; loaded as the inventory, the menu opens on its
        // inventory panel.
        app->scenes().add(kMenuBuildIndex, "Menu", [](App& a) { buildMenuScene(a); });
        app->scenes().add(kInventoryBuildIndex, "Inventory", [](App& a) { buildMenuScene(a); });
        // Empty scenes stand in for the places the buttons lead to, so a test can check the
        // arrival by build index without building the real scene.
        for (int index : {1, 28, 31}) app->scenes().add(index, "Scene" + std::to_string(index), [](App&) {});
        if (beforeStart) beforeStart(*app);
        app->LoadSceneNow(scene);
        app->frame(kDt);
        app->frame(kDt);  // the panel request of the start is applied in the next frame
    }
    ~Launch() {
        // Writes the profile out, so that a later Launch on the same directory reads what this one
        // saved. Tests that start twice therefore end the first Launch in a block of its own.
        if (app) app->flushStores();
    }

    GameObject* object(const std::string& name) const {
        GameObject* found = nullptr;
        app->forEachObject([&](GameObject& g) {
            if (!found && g.name() == name) found = &g;
            return !found;
        });
        return found;
    }
    // False for a missing object as well as for a hidden one, so a misspelt name also reads as
    // hidden.
    bool shown(const std::string& name) const {
        GameObject* g = object(name);
        return g && g->activeInHierarchy();
    }
    const DrawList& drawList() const { return app->gui().drawList(); }
    bool drewLabel(const std::string& text) const { return drawList().find(DrawKind::Label, text) != nullptr; }
    // Returns a pointer into the drawn list, or null if that button was not drawn. The tests use
    // it before running another frame, which draws anew.
    const DrawEntry* button(const std::string& controlName) const {
        for (const DrawEntry& e : drawList())
            if (e.kind == DrawKind::Button && e.controlName == controlName) return &e;
        return nullptr;
    }
    // Clicks a drawn canvas button by its object's name, or an immediate-mode button by its text;
    // then runs the frame that sees the click and the frame that shows its effect.
    bool click(const std::string& name) {
        // The control name is tried first, so a canvas button wins over an immediate-mode button
        // whose text is the same. The text search serves buttons such as "Close", "<" and ">".
        const DrawEntry* e = button(name);
        if (!e) e = drawList().find(DrawKind::Button, name);
        if (!e) {
            // Records a failure without ending the test. A false result means the button was not
            // drawn; true says that the click was sent, not that anything reacted to it.
            ADD_FAILURE() << "no button '" << name << "' in\n" << drawList().describe();
            return false;
        }
        // The click goes to a screen position and not to the button itself, so whatever lies on
        // top can take it, as the modal dialog does with PLAY.
        app->input().click(e->screenRect.center());
        app->frame(kDt);
        app->frame(kDt);
        return true;
    }
    SecureStore& secure() { return app->secureStore(); }
};

// A profile that has answered the consent dialog and chosen a region, so the main screen is free.
void answered(App& app) {
    // Whether the consent was answered shows in this key being present, which the first-start test
    // checks with HasKey. The spelling is the stored one, so it has to stay as it is.
    app.plainStore().SetString("GpdrSelected", "Selected");
    app.plainStore().SetInt("SelectedFrom", 0);
}

struct MenuSceneTest : ::testing::Test {
    // A directory of its own for each test, shared by the launches within that test.
    test::TempDir dir;
};

TEST_F(MenuSceneTest, FirstStartAsksForConsentAndRegionAndAnAnswerIsKept) {
    {
        // This Launch ends with the block, which flushes the profile before `later` opens it.
        Launch first(dir.path());
        EXPECT_TRUE(first.shown("GDPR_Popup"));
        EXPECT_FALSE(first.drewLabel("Server Region")) << "one dialog at a time: the region follows";
        EXPECT_TRUE(first.drewLabel("1.00 $"));
        EXPECT_TRUE(first.shown("MainPanel"));

        // The dialog is modal: PLAY below it takes no click.
        first.click("PlayButton");
        // PLAY leads to scene 1, so staying at the menu's index shows that the dialog took the
        // click.
        EXPECT_EQ(first.app->sceneBuildIndex(), kMenuBuildIndex);

        first.click("PrivacyPolicy");
        // The whole list is compared, so opening the page twice, or another page besides, would
        // fail too. Reading the policy is not an answer, so the dialog must still be there
        // afterwards.
        EXPECT_EQ(UrlOpener::opened(*first.app),
                  std::vector<std::string>{kits(*first.app).settings().privacyPolicyUrl});
        EXPECT_TRUE(first.shown("GDPR_Popup"));
        first.click("ConsentAccept");
        EXPECT_FALSE(first.shown("GDPR_Popup"));
        EXPECT_TRUE(first.app->plainStore().HasKey("GpdrSelected"));
        // The optional keeps "not answered" apart from "refused": accepting stores true here, and
        // cancelling further down stores false, not an empty value.
        EXPECT_EQ(kits(*first.app).localAds()->hasUserConsent(), std::optional<bool>(true));
        EXPECT_TRUE(first.drewLabel("Server Region")) << "the region window once the consent is answered";
        first.click("Close");
        // Closing the window counts as a choice even when the region was not changed, so the next
        // launch does not ask again.
        EXPECT_FALSE(first.drewLabel("Server Region"));
    }
    Launch later(dir.path());
    EXPECT_FALSE(later.shown("GDPR_Popup"));
    EXPECT_FALSE(later.drewLabel("Server Region"));
    // ADS SETTINGS and SERVER REGION bring both back on demand.
    later.click("AdsSettingsButton");
    EXPECT_TRUE(later.shown("GDPR_Popup"));
    later.click("ConsentCancel");
    EXPECT_EQ(kits(*later.app).localAds()->hasUserConsent(), std::optional<bool>(false));
    later.click("RegionButton");
    EXPECT_TRUE(later.drewLabel("Server Region"));
}

TEST_F(MenuSceneTest, MainButtonsLoadTheirScenesAndOpenTheOutsidePages) {
    struct Case {
        const char* button;
        int scene;
    };
    // Each button gets its own profile and launch, since a click that works leaves the menu and
    // its buttons behind.
    for (const Case& c : {Case{"PlayButton", 1}, Case{"CasesButton", 28}, Case{"WorkshopButton", 31}}) {
        test::TempDir profile;
        Launch l(profile.path(), kMenuBuildIndex, 1280, 720, {}, answered);
        l.click(c.button);
        EXPECT_EQ(l.app->sceneBuildIndex(), c.scene) << c.button;
    }
    Launch l(dir.path(), kMenuBuildIndex, 1280, 720, {}, answered);
    l.click("LeaderboardButton");
    // The local game services remember which board was asked for, so the request can be checked
    // without going online.
    EXPECT_EQ(kits(*l.app).localGameServices()->defaultLeaderboard(), kits(*l.app).settings().leaderboardId);
    EXPECT_TRUE(l.shown("Leaderboard Screen"));
    // The leaderboard is one of the game's windows: the menu's skin, its solid panel and its text.
    l.app->frame(kDt);
    const DrawEntry* board = l.app->gui().drawList().find(DrawKind::Window, "Leaderboard");
    ASSERT_NE(board, nullptr) << l.app->gui().drawList().describe();
    const GuiSkin& skin = *l.app->FindObjectOfType<Menuscript>()->guiSKin;
    EXPECT_TRUE(board->background.valid());
    // The background depends on the window's state, so the skin is asked for the very state the
    // window was drawn in.
    EXPECT_EQ(board->background.id, skin.window.state(board->state).background.id);
    const DrawEntry* close = l.app->gui().drawList().find(DrawKind::Button, "Close");
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->background.id, skin.button.normal.background.id);
    // The board is removed, so that it does not lie over the buttons clicked next.
    l.app->Destroy(*l.object("Leaderboard Screen"));
    l.app->frame(kDt);
    l.click("CommunityButton");
    l.click("InviteButton");
    l.app->frames(5, kDt);
    // Exactly one address was opened although two buttons were clicked: the invitation goes to the
    // share sheet, not to the browser.
    EXPECT_EQ(UrlOpener::opened(*l.app), std::vector<std::string>{kits(*l.app).settings().communityInviteUrl});
    ASSERT_EQ(ShareSheet::shared(*l.app).size(), 1u);
    EXPECT_EQ(ShareSheet::shared(*l.app)[0].subject, "Brakmoor");
}

TEST_F(MenuSceneTest, KeyShopSellsAKeyForItsPriceAndRefusesWhatTheMoneyDoesNotCover) {
    {
        Launch l(dir.path(), kMenuBuildIndex, 1280, 720, {}, answered);
        l.click("StoreButton");
        ASSERT_TRUE(l.shown("StorePanel"));
        // One card per case of the catalogue, each with its price.
        for (std::size_t i = 0; i < builtInCases().size(); ++i)
            EXPECT_TRUE(l.button("BuyKey" + std::to_string(i))) << i;
        // Read before the purchase and not assumed to be zero, so the test holds whatever number
        // of keys a new profile is given.
        const int keysBefore = l.secure().GetInt("key0");
        // BUY KEY asks first; CANCEL spends nothing, BUY does.
        l.click("BuyKey0");
        EXPECT_TRUE(l.shown("BuyKeyDialogPanel"));
        EXPECT_FLOAT_EQ(l.secure().GetFloat("Balance2"), 1.0f) << "money spent before the player confirmed";
        l.click("CancelBuyKey");
        EXPECT_FALSE(l.shown("BuyKeyDialogPanel"));
        EXPECT_FLOAT_EQ(l.secure().GetFloat("Balance2"), 1.0f);
        l.click("BuyKey0");
        l.click("ConfirmBuyKey");
        // A new profile starts with 1.00, so one purchase must leave 1.00 minus the price of key
        // 0; a double charge would show here.
        EXPECT_NEAR(l.secure().GetFloat("Balance2"), 1.0f - keyPrice(0), 1e-5);
        EXPECT_EQ(l.secure().GetInt("key0"), keysBefore + 1);
        // A completed purchase moves on to scene 28, the one CASES opens, while the refusal below
        // stays in the menu.
        EXPECT_EQ(l.app->sceneBuildIndex(), 28);
    }
    // The second launch reads the profile the first one saved, so the balance is overwritten
    // before the menu starts.
    Launch poor(dir.path(), kMenuBuildIndex, 1280, 720, {}, [](App& a) {
        answered(a);
        a.secureStore().SetFloat("Balance2", 0.1f);
    });
    poor.click("StoreButton");
    const std::size_t last = builtInCases().size() - 1;
    const std::string lastKey = "key" + std::to_string(last);
    // Guards the setup: with 0.10 in the profile, a last key costing no more than that would be
    // sold, and the refusal would go untested.
    ASSERT_GT(keyPrice(last), 0.11f);
    const int lastKeys = poor.secure().GetInt(lastKey);
    poor.click("BuyKey" + std::to_string(last));
    // The refusal says why and offers no BUY.
    EXPECT_TRUE(poor.shown("BuyKeyDialogPanel"));
    EXPECT_TRUE(poor.drawList().findContaining(DrawKind::Label, "Not enough money")) << poor.drawList().describe();
    // A null entry means that BUY was not drawn at all, not merely disabled.
    EXPECT_FALSE(poor.button("ConfirmBuyKey"));
    poor.click("CancelBuyKey");
    EXPECT_FLOAT_EQ(poor.secure().GetFloat("Balance2"), 0.1f);
    EXPECT_EQ(poor.secure().GetInt(lastKey), lastKeys);
    EXPECT_EQ(poor.app->sceneBuildIndex(), kMenuBuildIndex);
    EXPECT_TRUE(poor.drewLabel("0.10 $"));
}

TEST_F(MenuSceneTest, PanelsSwitchAndTheBackKeyOpensTheExitDialog) {
    Launch l(dir.path(), kMenuBuildIndex, 1280, 720, {}, answered);
    const std::vector<std::string> panels = {"MainPanel", "StorePanel", "InventoryViewPanel", "ProfilePanel",
                                             "ExitDialogPanel"};
    // True when exactly the expected panel of the five is shown. ClearSavesPanel is left out of
    // the list because it opens on top of the profile and does not replace it.
    auto only = [&](const std::string& expected) {
        for (const std::string& p : panels)
            if (l.shown(p) != (p == expected)) return false;
        return true;
    };
    EXPECT_TRUE(only("MainPanel"));
    l.click("StoreButton");
    EXPECT_TRUE(only("StorePanel"));
    l.click("StorePanel Back");
    EXPECT_TRUE(only("MainPanel"));
    l.click("InventoryButton");
    EXPECT_TRUE(only("InventoryViewPanel"));
    l.click("InventoryViewPanel Back");
    l.click("ProfileButton");
    EXPECT_TRUE(only("ProfilePanel"));
    // Without a linked Steam ID the profile panel plays "Info" through the menu's sound player.
    auto* sounds = l.object("MenuSounds")->GetComponent<AudioSource>();
    EXPECT_TRUE(sounds->isPlaying());
    EXPECT_TRUE(l.shown("EnterSteamPanel"));
    EXPECT_FALSE(l.shown("ProfileStartsPanel"));

    // The clear-saves confirmation opens over the profile and closes again.
    l.click("ClearSavesButton");
    EXPECT_TRUE(l.shown("ClearSavesPanel"));
    l.click("CancelClearSaves");
    EXPECT_FALSE(l.shown("ClearSavesPanel"));

    // Escape opens the exit dialog with a sound; "no" returns to the profile.
    l.app->frames(30, kDt);
    // The "Info" sound has to end first; otherwise the check after Escape could pass on the old
    // sound and prove nothing about the dialog.
    EXPECT_FALSE(sounds->isPlaying());
    // The key is held for one frame and released in the next, so Escape counts as one press, and
    // the second frame shows the panel it opened.
    l.app->input().press(KeyCode::Escape);
    l.app->frame(kDt);
    l.app->input().release(KeyCode::Escape);
    l.app->frame(kDt);
    EXPECT_TRUE(only("ExitDialogPanel"));
    EXPECT_TRUE(sounds->isPlaying());
    l.click("QuitNo");
    // The dialog goes back to the panel it was opened from, here the profile and not the main
    // panel.
    EXPECT_TRUE(only("ProfilePanel"));

    // "yes" quits the game, and opens no other screen on the way.
    l.app->input().press(KeyCode::Escape);
    l.app->frame(kDt);
    l.app->input().release(KeyCode::Escape);
    l.app->frame(kDt);
    l.click("QuitYes");
    // Quitting sets a request on the App, so the test can go on to read the scene and the panels
    // after it.
    EXPECT_TRUE(l.app->quitRequested());
    EXPECT_EQ(l.app->sceneBuildIndex(), kMenuBuildIndex);
    EXPECT_FALSE(only("InventoryViewPanel"));
}

TEST_F(MenuSceneTest, TheInventorySceneOpensOnTheInventoryAndTheHubSurvivesLoads) {
    Launch l(dir.path(), kInventoryBuildIndex, 1280, 720, {}, answered);
    EXPECT_TRUE(l.shown("InventoryViewPanel"));
    EXPECT_FALSE(l.shown("MainPanel"));
    // The hub is remembered by address. After the reload a count of one would also hold for a
    // newly built hub, so the comparison with this pointer is what shows that the same one
    // survived.
    GameObject* hub = ServiceHub::state(*l.app).instance.get();
    ASSERT_NE(hub, nullptr);

    l.click("InventoryViewPanel Back");
    EXPECT_TRUE(l.shown("MainPanel"));
    // LoadScene is followed by frames in which the load can take place, unlike LoadSceneNow, after
    // which the scene is there at once.
    l.app->LoadScene(kMenuBuildIndex);
    l.app->frames(3, kDt);
    EXPECT_EQ(l.app->sceneBuildIndex(), kMenuBuildIndex);
    EXPECT_EQ(l.app->FindObjectsOfType<ServiceHub>().size(), 1u);
    EXPECT_EQ(ServiceHub::state(*l.app).instance.get(), hub);
    EXPECT_TRUE(l.shown("MainPanel"));
}

TEST_F(MenuSceneTest, PendingExperienceBonusesArePaidOnTheExperienceDisplay) {
    Launch l(dir.path(), kMenuBuildIndex, 1280, 720, {}, [](App& a) {
        answered(a);
        // Set before the menu starts, because the display pays pending bonuses in its first
        // frames. The level is stored as a number, the experience values as strings.
        a.secureStore().SetInt("Level", 1);
        a.secureStore().SetString("CurrentXp", "100");
        a.secureStore().SetString("MaxXp", "200");
        pendingBonuses(a).exp100 = true;
        pendingBonuses(a).exp5 = true;
    });
    // 100 + 100 reaches the 200 of level 1: level 2, nothing left of 400; then the kill's 5.
    EXPECT_TRUE(l.drewLabel("Level 2")) << l.drawList().describe();
    EXPECT_TRUE(l.drewLabel("5 / 400"));
    // The flags must be cleared once paid, or the next visit to the menu would pay the same
    // bonuses again.
    EXPECT_FALSE(pendingBonuses(*l.app).exp100);
    EXPECT_FALSE(pendingBonuses(*l.app).exp5);
    // The new values must be stored as well as drawn, or the next launch would show the old
    // experience.
    EXPECT_EQ(l.secure().GetString("CurrentXp"), "5");
    EXPECT_EQ(l.secure().GetInt("Level"), 2);
    // The bar's filled part follows the experience.
    EXPECT_NEAR(l.object("XpFill")->GetComponent<Image>()->fillAmount, 5.0f / 400.0f, 1e-6);
}

TEST_F(MenuSceneTest, ProfileSavesTheNameShowsTheRankAndClearingTheSavesStartsAfresh) {
    Launch l(dir.path(), kMenuBuildIndex, 1280, 720, {}, [](App& a) {
        answered(a);
        a.secureStore().SetInt("CasesAll", 120);
    });
    const std::string name = l.secure().GetString("PlayerName");
    // rfind with position 0 can match only at the start, so this asks whether the name begins with
    // "Player ".
    ASSERT_EQ(name.rfind("Player ", 0), 0u);
    EXPECT_TRUE(l.drewLabel(name));  // the top bar shows the new player's name

    l.click("ProfileButton");
    // 120 opened cases: the badge of rank 2.
    Navigation* nav = l.object("MainMenu")->GetComponent<Navigation>();
    // Asserted because the next line reads index 2, which needs at least three badges.
    ASSERT_GT(nav->rankSprites.size(), 2u);
    EXPECT_EQ(l.object("RankImage")->GetComponent<Image>()->sprite.texture, nav->rankSprites[2].texture);

    // Typing into the name field and SAVE store the name; the top bar follows.
    const DrawEntry* field = nullptr;
    // The name field is found by its content, the current player name, since the text drawn there
    // is what the test knows about it.
    for (const DrawEntry& e : l.drawList())
        if (e.kind == DrawKind::TextField && e.text == name) field = &e;
    ASSERT_TRUE(field) << l.drawList().describe();
    // The click gives the field the focus, and the frame after it lets that happen before the
    // typing. The letter lands at the end, which is why the stored name is expected to be the old
    // one plus X.
    l.app->input().click(field->screenRect.center());
    l.app->frame(kDt);
    l.app->input().typeText("X");
    l.app->frames(2, kDt);
    l.click("SaveName");
    // The store changes with SAVE; the label in the top bar is checked after returning to the main
    // panel.
    EXPECT_EQ(l.secure().GetString("PlayerName"), name + "X");
    l.click("ProfilePanel Back");
    EXPECT_TRUE(l.drewLabel(name + "X"));

    // DELETE SAVES, then DELETE: everything goes and the menu starts as on a first launch.
    l.click("ProfileButton");
    l.click("ClearSavesButton");
    l.click("ConfirmClearSaves");
    // Deleting the saves loads the menu again, so these frames let the new menu start before it is
    // looked at.
    l.app->frames(2, kDt);
    EXPECT_EQ(l.app->sceneBuildIndex(), kMenuBuildIndex);
    // A new name is given after the deletion, so the test checks that the edited one is gone
    // instead of expecting a certain new one.
    EXPECT_NE(l.secure().GetString("PlayerName"), name + "X");
    EXPECT_TRUE(l.shown("GDPR_Popup"));
    l.click("ConsentAccept");
    EXPECT_TRUE(l.drewLabel("Server Region"));
}

TEST_F(MenuSceneTest, RewardClaimsPayAndTheMoneyDisplayFollows) {
    KitsOptions o;
    // Short times keep the test quick. The advertisement lasts 1 second, and the wait before
    // closing it further down is chosen from that.
    o.ads.initDelay = 0.05;
    o.ads.rewarded = {0.1, 1.0, 0};
    o.ads.rewardedDuration = 1;
    Launch l(dir.path(), kMenuBuildIndex, 1280, 720, std::move(o), answered);
    ASSERT_EQ(kits(*l.app).rewardTimers().timedRewards().size(), 8u);
    ASSERT_EQ(kits(*l.app).rewardTimers().dailyRewards().size(), 7u);

    // Daily: day 1 pays its amount in money; the display shows the new balance.
    l.click("DailyRewardButton");
    ASSERT_TRUE(l.shown("DailyRewards"));
    EXPECT_TRUE(l.drewLabel("Day 1 ready!"));
    l.click("ClaimDaily");
    // The starting balance of 1.00 plus the 1.00 of day 1.
    EXPECT_NEAR(l.secure().GetFloat("Balance2"), 2.0f, 1e-5);
    EXPECT_TRUE(l.drewLabel("You won 1.00 $")) << "the panel says what was won";
    // The money display catches up a frame after the claim, while the panel already shows the
    // prize.
    l.app->frame(kDt);
    EXPECT_TRUE(l.drewLabel("2.00 $"));
    // The button is still drawn but disabled, so the day cannot be claimed a second time.
    EXPECT_FALSE(l.button("ClaimDaily")->enabled);
    l.click("CloseDaily");

    // Timed: once a rewarded advertisement is loaded, the AK47 button lends its skin.
    for (int i = 0; i < 120 && !ServiceHub::state(*l.app).rewardedReady; ++i) l.app->frame(kDt);
    ASSERT_TRUE(ServiceHub::state(*l.app).rewardedReady);
    l.click("TimedRewardsButton");
    ASSERT_TRUE(l.shown("TimedRewards"));
    EXPECT_TRUE(l.drewLabel("Reward Ready!"));
    // The expected texts come from the same function and list as the game's, so a prize changed in
    // the data needs no change here.
    for (const RewardRecord& r : timedRewardList(*l.app)) EXPECT_TRUE(l.drewLabel(timedPrizeText(r))) << r.unit;
    l.click("TimedReward1");
    // Choosing one reward also disables the button of another while the advertisement is pending.
    EXPECT_FALSE(l.button("TimedReward0")->enabled);
    EXPECT_EQ(l.secure().GetInt("AK47"), 0) << "nothing before the advertisement has been watched";
    // One and a half seconds, longer than the 1 second the advertisement lasts, so it has run to
    // its end when it is closed; the reward is paid after that and not at the click.
    l.app->frames(static_cast<int>(1.5f / kDt), kDt);
    l.click("Close");  // the advertisement, watched to its end
    l.app->frame(kDt);
    // The weapon's key holds the number of the worn skin: 0 before the claim, and 4 for the skin
    // named in the label below.
    EXPECT_EQ(l.secure().GetInt("AK47"), 4);
    EXPECT_EQ(l.secure().GetInt("Timedreward"), 1);
    EXPECT_TRUE(l.drewLabel("You won AK47 | Lion (worn for now)"));
}

// ---- layout ----

struct Screen {
    int width, height;
};

// Describes a drawn entry for the failure messages of the layout checks: its kind, text, control
// name and place.
std::string where(const DrawEntry& e) {
    std::ostringstream s;
    s << drawKindName(e.kind) << " '" << e.text << "' (" << e.controlName << ") at " << e.screenRect.x << ", "
      << e.screenRect.y << " size " << e.screenRect.width << " x " << e.screenRect.height;
    return s.str();
}

// Every control lies inside the screen, and every canvas text fits its box.
void expectOnScreen(Launch& l, const std::string& what) {
    // Looks at whatever the last frame drew, so the caller has to bring the wanted panel up first.
    const float w = static_cast<float>(l.app->screen().width), h = static_cast<float>(l.app->screen().height);
    Gui& gui = l.app->gui();
    for (const DrawEntry& e : l.drawList()) {
        if (e.kind != DrawKind::Label && e.kind != DrawKind::Button && e.kind != DrawKind::Texture &&
            e.kind != DrawKind::TextField && e.kind != DrawKind::Slider && e.kind != DrawKind::Window)
            continue;
        const Rect r = e.screenRect;
        // Half a pixel of tolerance absorbs rounding: on a screen 1280 wide, a right edge at
        // 1280.5 passes and one at 1281 fails.
        EXPECT_TRUE(r.x >= -0.5f && r.y >= -0.5f && r.xMax() <= w + 0.5f && r.yMax() <= h + 0.5f)
            << what << " at " << w << " x " << h << ": " << where(e);
        // The text measurements that follow are for canvas labels, told by the style name
        // "uitext"; other entries have been checked for position and are done.
        if (e.kind != DrawKind::Label || e.styleName != "uitext" || e.text.empty()) continue;
        // A style with the label's own font size, font style and wrapping, so the text is measured
        // as it was drawn.
        GuiStyle style("measure");
        style.fontSize = e.fontSize;
        style.fontStyle = e.fontStyle;
        style.wordWrap = e.wordWrap;
        std::istringstream words(e.text);
        // Wrapping breaks between words, so a single word wider than the box would stick out even
        // in a label that wraps.
        for (std::string word; words >> word;)
            EXPECT_LE(gui.CalcSize(GuiContent(word), style).x, e.rect.width + 0.5f) << what << ": " << where(e);
        // Wrapped text grows downwards, so its height is worked out for the box's width; a label
        // without wrapping needs the height of its unwrapped text.
        const float needed = e.wordWrap ? gui.CalcHeight(GuiContent(e.text), style, e.rect.width)
                                        : gui.CalcSize(GuiContent(e.text), style).y;
        EXPECT_LE(needed, e.rect.height + 0.5f) << what << ": " << where(e);
        // Without wrapping the whole text must fit the width, not just each word.
        if (!e.wordWrap) {
            EXPECT_LE(gui.CalcSize(GuiContent(e.text), style).x, e.rect.width + 0.5f) << what << ": " << where(e);
        }
    }
}

// No two clickable buttons cover each other; what lies under a modal layer (a full-screen button
// that takes no clicks) cannot be clicked and is left out.
void expectNoOverlap(Launch& l, const std::string& what) {
    const float w = static_cast<float>(l.app->screen().width), h = static_cast<float>(l.app->screen().height);
    std::vector<const DrawEntry*> buttons;
    for (const DrawEntry& e : l.drawList()) {
        if (e.kind != DrawKind::Button) continue;
        // This relies on the list being in drawing order, later entries on top. Two menu buttons,
        // then a disabled full-screen button, then a dialog button leave just the dialog button to
        // compare. Other disabled buttons are skipped.
        if (!e.enabled && e.screenRect.width >= w - 1 && e.screenRect.height >= h - 1)
            buttons.clear();
        else if (e.enabled)
            buttons.push_back(&e);
    }
    // Starting at i + 1 compares each pair once and no button with itself.
    for (std::size_t i = 0; i < buttons.size(); ++i)
        for (std::size_t j = i + 1; j < buttons.size(); ++j) {
            const Rect& a = buttons[i]->screenRect;
            const Rect& b = buttons[j]->screenRect;
            // Two rectangles are apart when one ends before the other begins, sideways or up and
            // down. Shared edges are allowed: a button ending at x 100 and one starting at x 100
            // do not overlap.
            const bool apart = a.xMax() <= b.x || b.xMax() <= a.x || a.yMax() <= b.y || b.yMax() <= a.y;
            EXPECT_TRUE(apart) << what << ": " << where(*buttons[i]) << " and " << where(*buttons[j]);
        }
}

TEST_F(MenuSceneTest, EveryRegionNameFitsBetweenTheArrowsOfTheRegionWindow) {
    Launch l(dir.path());
    l.click("ConsentAccept");  // the region window follows the consent
    Gui& gui = l.app->gui();
    for (int region = 0; region < Menuscript::kRegionCount; ++region) {
        // The window opens on the first region, so the arrow is clicked before each later one, and
        // the loop index keeps pace with the name on show.
        if (region > 0) l.click(">");
        const DrawEntry* left = l.drawList().find(DrawKind::Button, "<");
        const DrawEntry* right = l.drawList().find(DrawKind::Button, ">");
        ASSERT_TRUE(left && right);
        // The names are read from a temporary Menuscript, and the string is copied because that
        // object is gone at the end of the line.
        const std::string name = Menuscript().fromName[static_cast<std::size_t>(region)];
        const DrawEntry* label = l.drawList().find(DrawKind::Label, name);
        ASSERT_TRUE(label) << name;
        GuiStyle style("measure");
        style.fontSize = label->fontSize;
        style.fontStyle = label->fontStyle;
        const float width = gui.CalcSize(GuiContent(name), style).x;
        // The text itself must clear the arrows, not the label's box. A label at x 500 with a left
        // padding of 10 and a text 200 wide covers 510 to 710, so "<" must end by 510 and ">" must
        // not start before 710.
        EXPECT_GE(label->screenRect.x + static_cast<float>(label->padding.left), left->screenRect.xMax()) << name;
        EXPECT_LE(label->screenRect.x + static_cast<float>(label->padding.left) + width, right->screenRect.x) << name;
    }
}

TEST_F(MenuSceneTest, EveryScreenFitsThePhoneAndTheDesktopScreen) {
    for (Screen s : {Screen{1280, 720}, Screen{1920, 1080}}) {
        const std::string size = std::to_string(s.width) + " x " + std::to_string(s.height);
        {
            // The first start needs an unanswered profile at each size, so it gets a directory of
            // its own and leaves `dir` to the launch below.
            test::TempDir fresh;
            Launch first(fresh.path(), kMenuBuildIndex, s.width, s.height);
            // Asserted before measuring, because a screen on which nothing was drawn would pass
            // the layout check.
            ASSERT_TRUE(first.button("ConsentAccept"));
            expectOnScreen(first, "first start " + size);
            // The region window follows the answered consent, alone.
            first.click("ConsentAccept");
            ASSERT_TRUE(first.drewLabel("Server Region"));
            expectOnScreen(first, "first start, region " + size);
        }
        Launch l(dir.path(), kMenuBuildIndex, s.width, s.height, {}, answered);
        ASSERT_TRUE(l.drewLabel("BRAKMOOR"));
        // The second size reuses the profile of the first. The balance is still 1.00 because the
        // loop opens and closes panels without buying or claiming anything.
        ASSERT_TRUE(l.drewLabel("1.00 $"));
        expectOnScreen(l, "main " + size);
        expectNoOverlap(l, "main " + size);
        struct Screenful {
            const char* opener;
            const char* closer;
        };
        // Each panel is closed before the next is opened, since the opening buttons belong to the
        // main panel and could not be clicked otherwise.
        for (Screenful f :
             {Screenful{"StoreButton", "StorePanel Back"}, Screenful{"ProfileButton", "ProfilePanel Back"},
              Screenful{"InventoryButton", "InventoryViewPanel Back"}, Screenful{"DailyRewardButton", "CloseDaily"},
              Screenful{"TimedRewardsButton", "CloseTimed"}}) {
            l.click(f.opener);
            expectOnScreen(l, std::string(f.opener) + " " + size);
            expectNoOverlap(l, std::string(f.opener) + " " + size);
            l.click(f.closer);
        }
        // The exit dialog has no button that opens it here, so it comes up through Escape, pressed
        // for one frame and released for the next.
        l.app->input().press(KeyCode::Escape);
        l.app->frame(kDt);
        l.app->input().release(KeyCode::Escape);
        l.app->frame(kDt);
        ASSERT_TRUE(l.shown("ExitDialogPanel"));
        expectOnScreen(l, "exit dialog " + size);
        expectNoOverlap(l, "exit dialog " + size);
        l.click("QuitNo");
    }
}

}  // namespace
}  // namespace bm::content
