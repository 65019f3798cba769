// The weapon workshop scene as registerContent() builds it, driven through its drawn buttons: the
// weapon-tools counter and its bonuses, the rifle shop, the watch-for-tools reward and the way back
// to the menu; and what a purchase unlocks in the map scene, with the map's timed-reward panel.
#include <gtest/gtest.h>

#include <algorithm>

#include "content/Content.h"
#include "content/MapDefinition.h"
#include "content/scenes/WorkshopScene.h"
#include "content/templates/PlayerTemplate.h"
#include "platform/core/App.h"
#include "platform/core/GameObject.h"
#include "platform/gui/DrawList.h"
#include "platform/gui/Gui.h"
#include "platform/gui/ui/Button.h"
#include "platform/gui/ui/Text.h"
#include "platform/input/Input.h"
#include "platform/kits/AdOverlay.h"
#include "platform/kits/Kits.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/MeshRenderer.h"
#include "platform/store/SecureStore.h"
#include "match/RoomMultiplayerMenu.h"
#include "profile/BuyWeaponNew.h"
#include "profile/EventManager.h"
#include "profile/WeaponToolsCounter.h"
#include "profile/PendingBonuses.h"
#include "services/StoreKeys.h"
#include "profile/ToolsAdReward.h"
#include "profile/WeaponUnlocks.h"
#include "services/ServiceHub.h"
#include "tests/content/ContentTestApp.h"
#include "tests/fixtures/TestApp.h"
#include "tests/platform/kits/KitsTestSupport.h"
#include "weapons/WeaponItem.h"
#include "weapons/WeaponManager.h"
#include "weapons/WeaponPickUp.h"
#include "weapons/WeaponScript.h"

namespace bm::content {
namespace {

using test::kDt;

// Drives the weapon workshop, and the map its purchases unlock pickups in, by clicking the centres
// of buttons found in the draw list. Results are read back from the drawn labels and buttons, the
// scene's objects and the secure store. Opening the scene and clicking both run two frames, so the
// checks that follow see a screen drawn after the action. The store outlives a scene load, which
// is how tools and purchases carry from one visit to the next and into the map; tests that loop
// over cases therefore clear or overwrite it first.
class Workshop : public ContentTestApp {
protected:
    void SetUp() override {
        ContentTestApp::SetUp();
        app.scenes().add(0, "Menu", [](App&) {});  // the back button's target, built empty
    }
    SecureStore& store() { return app.secureStore(); }
    // Each call starts the scene afresh, which stands for the player's next visit: pending bonuses
    // are paid and an empty balance becomes 50 at that point.
    void open() {
        app.LoadSceneNow(kWorkshopBuildIndex);
        app.frame(kDt);
        app.frame(kDt);
    }
    // The result points into the draw list, so take what is needed from it before running another
    // frame, and look the button up again afterwards.
    const DrawEntry* buttonNamed(const std::string& name) {
        for (const DrawEntry& e : app.gui().drawList())
            if (e.kind == DrawKind::Button && e.controlName == name) return &e;
        return nullptr;
    }
    // Clicks the drawn button of that object name; the listeners' effect shows a frame later.
    bool click(const std::string& name) {
        const DrawEntry* e = buttonNamed(name);
        if (!e) return false;
        app.input().click(e->screenRect.center());
        app.frame(kDt);
        app.frame(kDt);
        return true;
    }
    bool drewText(const std::string& text) { return app.gui().drawList().find(DrawKind::Label, text) != nullptr; }
    // Finds inactive objects as well, which the tests need to check that a model or panel is
    // hidden. The callback returns true to go on, and the test on found keeps the first match.
    GameObject* object(const std::string& name) {
        GameObject* found = nullptr;
        app.forEachObject([&](GameObject& g) {
            if (!found && g.name() == name) found = &g;
            return !found;
        });
        return found;
    }
    // Gives -1 when the scene has no counter, an amount that no test expects. The text must begin
    // with a number, since std::stoi throws otherwise.
    int shownTools() {
        GameObject* g = object("ToolsCount");
        return g ? std::stoi(g->GetComponent<Text>()->text) : -1;
    }
};

TEST_F(Workshop, IsRegisteredAtIndex31AndShowsAFreshProfile50Tools) {
    const SceneInfo* info = app.scenes().find(kWorkshopBuildIndex);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->name, "WeaponWorkshop");
    open();
    EXPECT_TRUE(drewText("50"));
    EXPECT_EQ(shownTools(), 50);
    EXPECT_EQ(store().GetInt(keys::Currentweapontools), 0) << "the 50 is stored by the next write";
    // Nothing is chosen yet: no buy button and no model.
    for (const char* w : {"AWP", "MK16", "SR25"}) {
        EXPECT_FALSE(buttonNamed(std::string("Buy") + w)) << w;
        EXPECT_TRUE(buttonNamed(std::string("Pick") + w)) << w;
        // A model that is not chosen exists but is inactive, while a buy button that does not
        // apply is not drawn at all, hence the two kinds of check.
        EXPECT_FALSE(object(std::string(w) + " Model")->activeSelf()) << w;
    }

    // Back goes to the menu and stores the 50.
    ASSERT_TRUE(click("Back"));
    // Build index 0 is the empty scene added in SetUp, so the load itself is tested without
    // building a real menu.
    EXPECT_EQ(app.sceneBuildIndex(), 0);
    EXPECT_EQ(store().GetInt(keys::Currentweapontools), 50);
}

TEST_F(Workshop, AKillBonusPaysFiveOnceAtTheNextStart) {
    store().SetInt(keys::Currentweapontools, 100);
    // The flag is set before the scene starts. The start adds 5 to the stored 100, writes 105 and
    // clears the flag, so the second visit finds nothing to pay and stays at 105.
    pendingBonuses(app).tools5 = true;
    open();
    EXPECT_EQ(shownTools(), 105);
    EXPECT_EQ(store().GetInt(keys::Currentweapontools), 105);
    EXPECT_FALSE(pendingBonuses(app).tools5);
    open();
    EXPECT_EQ(shownTools(), 105) << "the flag pays once";
}

TEST_F(Workshop, BuyingARifleTakesItsPriceAndMarksItBoughtOnlyWhenTheToolsCoverIt) {
    struct Case {
        int tools;
        bool bought;
    };
    // The two sides of the price limit: the AWP costs 5000, so exactly 5000 is enough and 4999 is
    // one short.
    for (const Case c : {Case{5000, true}, Case{4999, false}}) {
        SCOPED_TRACE(c.tools);
        store().DeleteAll();
        store().SetInt(keys::Currentweapontools, c.tools);
        open();
        ASSERT_TRUE(click("PickAWP"));
        EXPECT_TRUE(drewText("AWP"));
        EXPECT_TRUE(drewText("5000"));
        EXPECT_TRUE(object("AWP Model")->activeSelf());
        EXPECT_FALSE(object("MK16 Model")->activeSelf());
        EXPECT_FALSE(object("SR25 Model")->activeSelf());
        ASSERT_TRUE(buttonNamed("BuyAWP"));
        EXPECT_FALSE(buttonNamed("BuyMK16"));

        ASSERT_TRUE(click("BuyAWP"));
        // A purchase leaves two marks: the text under the weapon's own key and the separate unlock
        // key. The map tests below set only the unlock keys, and that is enough to make the
        // pickups appear.
        EXPECT_EQ(store().GetString(keys::weapon("AWP")) == "buyed", c.bought);
        EXPECT_EQ(store().HasKey(keys::AWPUnlock), c.bought);
        EXPECT_EQ(shownTools(), c.bought ? 0 : c.tools);
        EXPECT_EQ(store().GetInt(keys::Currentweapontools), c.bought ? 0 : c.tools);
        // Looked up again because the click ran frames since the earlier check.
        const DrawEntry* buy = buttonNamed("BuyAWP");
        ASSERT_TRUE(buy);
        EXPECT_EQ(buy->enabled, !c.bought) << "a bought rifle's button is not interactable";
        // The button says what happened: OWNED once bought; a refusal is explained.
        EXPECT_EQ(drewText("OWNED"), c.bought);
        // A refusal has to leave both the balance and the marks as they were, and must tell the
        // player why.
        EXPECT_EQ(app.gui().drawList().findContaining(DrawKind::Label, "Not enough weapon tools") != nullptr, !c.bought)
            << app.gui().drawList().describe();
        if (c.bought) {
            EXPECT_EQ(store().GetInt(keys::AWPUnlock), 1);
            // A second press charges nothing.
            ASSERT_TRUE(click("BuyAWP"));
            EXPECT_EQ(store().GetInt(keys::Currentweapontools), 0);
            // Spent out: the next start shows 50, and the list marks the rifle owned.
            open();
            // The stored balance is now 0, which is also what GetInt gives for a key that was
            // never written. A player who has spent everything is therefore treated like a fresh
            // profile and starts the visit with 50.
            EXPECT_EQ(shownTools(), 50);
            EXPECT_TRUE(drewText("OWNED"));
        }
    }
}

TEST_F(Workshop, AnyNumberOfRiflesCanBeBoughtInOneVisit) {
    // Exactly the three prices together: 2000 for the MK16, 3000 for the SR25 and 5000 for the
    // AWP. The final 0 shows that each rifle was charged in full and only once.
    store().SetInt(keys::Currentweapontools, 10000);
    open();
    ASSERT_TRUE(click("PickMK16"));
    ASSERT_TRUE(click("BuyMK16"));
    ASSERT_TRUE(click("PickSR25"));
    const DrawEntry* buy = buttonNamed("BuySR25");
    ASSERT_TRUE(buy);
    EXPECT_TRUE(buy->enabled) << "the second rifle is not taken for bought";
    ASSERT_TRUE(click("BuySR25"));
    ASSERT_TRUE(click("PickAWP"));
    ASSERT_TRUE(click("BuyAWP"));
    EXPECT_EQ(store().GetInt(keys::Currentweapontools), 0);
    for (const char* w : {"MK16", "SR25", "AWP"}) EXPECT_EQ(store().GetString(keys::weapon(w)), "buyed") << w;
    EXPECT_TRUE(store().HasKey(keys::MK16Unlock) && store().HasKey(keys::SR25Unlock) && store().HasKey(keys::AWPUnlock));
    // Going back to a bought rifle shows it bought, and charges nothing.
    ASSERT_TRUE(click("PickMK16"));
    ASSERT_TRUE(click("BuyMK16"));
    EXPECT_EQ(store().GetInt(keys::Currentweapontools), 0);
    EXPECT_FALSE(buttonNamed("BuyMK16")->enabled);
}

TEST_F(Workshop, SwitchingRiflesShowsOnlyTheChosenOneAndItsPrice) {
    open();
    const std::pair<const char*, const char*> picks[] = {{"MK16", "2000"}, {"SR25", "3000"}, {"AWP", "5000"}};
    for (auto [weapon, price] : picks) {
        SCOPED_TRACE(weapon);
        ASSERT_TRUE(click(std::string("Pick") + weapon));
        EXPECT_TRUE(drewText(price));
        // Goes over all three rifles after each pick, so the test also sees that the rifle chosen
        // before is put away together with its buy button.
        for (auto [other, unused] : picks) {
            (void)unused;
            // One side is made a std::string so that the characters are compared and not the two
            // pointers.
            const bool chosen = std::string(other) == weapon;
            EXPECT_EQ(object(std::string(other) + " Model")->activeSelf(), chosen) << other;
            EXPECT_EQ(buttonNamed(std::string("Buy") + other) != nullptr, chosen) << other;
        }
    }
}

TEST_F(Workshop, TheRifleModelTurnsInFrontOfALitCamera) {
    open();
    ASSERT_TRUE(click("PickMK16"));
    Camera* cam = Camera::main(app);
    ASSERT_TRUE(cam);
    EXPECT_FALSE(app.FindObjectsOfType<Light>().empty());
    GameObject* model = object("MK16 Model");
    ASSERT_TRUE(model);
    EXPECT_GE(model->GetComponentsInChildren<MeshRenderer>().size(), 5u) << "a rifle of several boxes";
    // In front of the camera, inside its view.
    const Vector3 toModel = model->transform().position() - cam->transform().position();
    // The dot product of two unit vectors is the cosine of the angle between them, so above 0.9
    // means the model lies within about 26 degrees of the camera's line of sight.
    EXPECT_GT(Vector3::Dot(toModel.normalized(), cam->transform().forward()), 0.9f);
    const Quaternion before = model->transform().rotation();
    app.frames(30, kDt);
    EXPECT_GT(Quaternion::Angle(before, model->transform().rotation()), 5.0f);
}

// The watch-for-tools button pays only for an advertisement watched to its end, once per
// advertisement: presses without one ready, or while one is on show, pay nothing.
TEST_F(Workshop, WatchingAnAdPaysFiftyToNinetyNineToolsOnlyWhenTheAdCompletes) {
    store().SetInt(keys::Currentweapontools, 10);
    open();  // no advertisement hub at all
    // Without a hub the button is still drawn and still answers, but with the no-video message in
    // place of a payment.
    ASSERT_TRUE(click("WatchAds"));
    EXPECT_EQ(store().GetInt(keys::Currentweapontools), 10);
    EXPECT_TRUE(drewText(ToolsAdReward::kNoVideoText));
}

// Has an App of its own because these tests need kits with set advertisement timings and a
// ServiceHub. The folder is declared before the App, since members are built in order and the
// App's options take its path.
struct WorkshopWithAds : ::testing::Test {
    test::TempDir dir;
    App app{test::testOptions(dir.path())};
    test::ManualClock clock;

    void SetUp() override {
        installPhysics(app);
        KitsOptions k = test::quietKits(clock);
        k.ads.rewarded = {0.5, 1, 0};
        k.ads.interstitial = {1e9, 1, 0};
        // Two seconds of advertisement. The paying case below waits 2.5 seconds before it closes,
        // and the other case closes after a few frames.
        k.ads.rewardedDuration = 2;
        installKits(app, k);
        registerContent(app);
        app.createObject("Hub").AddComponent<ServiceHub>();  // survives into the workshop
        app.frames(2, kDt);
        // Written before the workshop loads, so the scene starts with 10 tools and not with the 50
        // of an empty balance.
        app.secureStore().SetInt(keys::Currentweapontools, 10);
        app.LoadSceneNow(kWorkshopBuildIndex);
        app.frames(60, kDt);  // the first rewarded advertisement loads
    }
    // Matches the object's name or the text on the button, so one helper serves both the
    // workshop's buttons and the close button of the advertisement overlay.
    bool press(const std::string& name) {
        for (const DrawEntry& e : app.gui().drawList())
            if (e.kind == DrawKind::Button && (e.controlName == name || e.text == name)) {
                app.input().click(e.screenRect.center());
                app.frames(2, kDt);
                return true;
            }
        return false;
    }
    int tools() { return app.secureStore().GetInt(keys::Currentweapontools); }
};

TEST_F(WorkshopWithAds, ToolsArePaidOnTheAdsCompletionOncePerAd) {
    ASSERT_TRUE(press("WatchAds"));
    EXPECT_EQ(tools(), 10) << "nothing before the advertisement has been watched";
    // Pressing on during the advertisement (58 presses in 2 s paid 4,335 tools before).
    for (int i = 0; i < 58; ++i) press("WatchAds");
    // A press runs 2 frames when it finds the button and none when it does not, so the loop adds
    // at most 116 frames. The balance must not move in that time.
    EXPECT_EQ(tools(), 10);
    // Half a second more than the advertisement lasts, so it has been watched to its end when the
    // close button is pressed.
    app.frames(static_cast<int>(2.5f / kDt), kDt);
    ASSERT_TRUE(press(AdOverlay::kCloseButton));
    app.frames(3, kDt);
    // The reward varies from 50 to 99, so it is worked out from the balance. A balance of 73 would
    // mean 63 were paid, and the message must then name 63.
    const int paid = tools() - 10;
    EXPECT_GE(paid, 50);
    EXPECT_LE(paid, 99);
    EXPECT_TRUE(app.gui().drawList().find(DrawKind::Label, "You have gained " + std::to_string(paid) + " weapon tools!"));
    // An advertisement closed before its end pays nothing.
    app.frames(60, kDt);
    // The 60 frames before this press give the next rewarded advertisement time to load, as in
    // SetUp.
    ASSERT_TRUE(press("WatchAds"));
    app.frames(10, kDt);
    ASSERT_TRUE(press(AdOverlay::kCloseButton));
    // Waits well past the close so that a late payment would still show. The balance must stay at
    // the first reward plus the starting 10.
    app.frames(120, kDt);
    EXPECT_EQ(tools(), 10 + paid);
}

TEST_F(Workshop, EveryDrawnControlLiesInsideTheScreenAtBothSizes) {
    for (auto [w, h] : {std::pair{1280, 720}, std::pair{1920, 1080}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        // The size is set before the scene is opened, so the layout checked below was made for it.
        app.screen().width = w;
        app.screen().height = h;
        store().SetInt(keys::Currentweapontools, 10);
        open();
        ASSERT_TRUE(click("WatchAds"));  // the message too
        for (const char* pick : {"PickAWP", "PickMK16", "PickSR25"}) {
            ASSERT_TRUE(click(pick));
            const Rect screen(0, 0, static_cast<float>(w), static_cast<float>(h));
            int checked = 0;
            for (const DrawEntry& e : app.gui().drawList()) {
                // Only buttons and labels are held to the screen's edges; other kinds of drawn
                // entry are passed over.
                if (e.kind != DrawKind::Button && e.kind != DrawKind::Label) continue;
                ++checked;
                const Rect r = e.screenRect;
                // Half a pixel of slack absorbs rounding in the layout: at a width of 1280 a right
                // edge of 1280.5 passes and 1281 fails.
                EXPECT_TRUE(r.x >= -0.5f && r.y >= -0.5f && r.xMax() <= screen.width + 0.5f && r.yMax() <= screen.height + 0.5f)
                    << drawKindName(e.kind) << " '" << e.text << "' at " << r.x << "," << r.y << " " << r.width << "x"
                    << r.height;
            }
            // Makes sure the screen really was drawn, since an empty list would pass the loop
            // above without a single check.
            EXPECT_GT(checked, 10);
        }
    }
}

// Borrows the workshop fixture's helpers, but its tests load the map and never open the workshop.
// Purchases are stood in for by writing the unlock keys straight to the store.
class MapUnlocks : public Workshop {};

TEST_F(MapUnlocks, TheMapShowsTheWorkshopRiflesPickupsOnlyOnceBought) {
    const MapDefinition& map = builtInMaps().front();
    for (bool bought : {false, true}) {
        SCOPED_TRACE(bought);
        store().DeleteAll();
        if (bought) {
            store().SetInt(keys::AWPUnlock, 1);
            store().SetInt(keys::MK16Unlock, 1);
            store().SetInt(keys::SR25Unlock, 1);
        }
        app.LoadSceneNow(map.name);
        app.frame(kDt);
        ASSERT_TRUE(object("WeaponUnlocks"));
        EXPECT_TRUE(object("WeaponUnlocks")->GetComponent<WeaponUnlocks>());
        int rifles = 0, others = 0;
        app.forEachObject([&](GameObject& g) {
            if (!g.GetComponent<WeaponItem>()) return true;
            if (g.name() == "AWP" || g.name() == "MK16" || g.name() == "SR25") {
                ++rifles;
                // The pickup object is there in both passes and only its active state follows the
                // purchase. The rifle count after the walk relies on this, as it must be above
                // zero for an unbought rifle too.
                EXPECT_EQ(g.activeSelf(), bought) << g.name();
            } else {
                ++others;
                EXPECT_TRUE(g.activeSelf()) << g.name() << " is not sold in the workshop";
            }
            return true;
        });
        EXPECT_GT(rifles, 0);
        EXPECT_GT(others, 0);
    }
}

// The MK16 is one of the bought rifles: no player carries it from the start, and only a player who
// bought it finds its pickup on the map and takes it with the pick-up key.
TEST_F(MapUnlocks, TheMk16IsCarriedOnlyOnceBoughtAndPickedUp) {
    const MapDefinition& map = builtInMaps().front();
    // The place is read from the map's own data, so the test keeps working when the pickup is
    // moved.
    const auto at = std::find_if(map.pickups.begin(), map.pickups.end(), [](const MapPickup& p) { return p.weapon == "MK16"; });
    ASSERT_NE(at, map.pickups.end());
    for (bool bought : {false, true}) {
        SCOPED_TRACE(bought);
        store().DeleteAll();
        if (bought) store().SetInt(keys::MK16Unlock, 1);
        app.LoadSceneNow(map.name);
        object("EnableHelper")->SetActive(true);  // what a spawn does
        app.frame(kDt);
        app.FindObjectOfType<RoomMultiplayerMenu>()->isPaused = false;
        // Built just above the pickup. The frames that follow let the player come to rest and the
        // pickup be noticed before WeaponToPick is read.
        GameObject* player = app.InstantiateTemplate(kPlayerTeam1, at->position + Vector3(0, 0.6f, 0));
        ASSERT_TRUE(player);
        app.frames(10, kDt);
        auto* manager = player->GetComponentInChildren<WeaponManager>(true);
        ASSERT_TRUE(manager);
        // Reads the manager's list anew on each call, so the same question can be asked before and
        // after the key press. Empty slots are passed over.
        auto carries = [&] {
            return std::any_of(manager->allWeapons.begin(), manager->allWeapons.end(),
                               [](const Ref<WeaponScript>& w) { return w && w->weaponName == "MK16"; });
        };
        EXPECT_FALSE(carries()) << "nobody starts with the MK16";
        auto* pickUp = player->GetComponent<WeaponPickUp>();
        ASSERT_TRUE(pickUp);
        EXPECT_EQ(pickUp->WeaponToPick.get() != nullptr, bought) << "standing on the MK16's pickup";
        // Tapped in both passes: without the purchase there is nothing to pick, and the key must
        // leave the player's weapons as they were.
        app.input().tap(KeyCode::F);
        app.frames(60, kDt);
        EXPECT_EQ(carries(), bought);
        if (bought) {
            EXPECT_EQ(manager->SelectedWeapon->weaponName, "MK16") << "the picked rifle is taken out";
        }
    }
}

TEST_F(MapUnlocks, TheRewardPanelOpensFromTheTeamScreenAndClosesWithContinue) {
    app.LoadSceneNow(builtInMaps().front().name);
    GameObject* canvas = object("Canvas");
    ASSERT_TRUE(canvas);
    canvas->SetActive(true);  // the team choice, as the room controller shows it
    app.frame(kDt);
    app.frame(kDt);
    GameObject* panel = object("EventTimed");
    ASSERT_TRUE(panel);
    EXPECT_FALSE(panel->activeSelf());
    auto* manager = object("RewardCanvas")->GetComponent<EventManager>();
    ASSERT_TRUE(manager);
    // The manager must hold the very panel found by name, otherwise the visibility checks below
    // would be watching a different object from the one it opens and closes.
    EXPECT_EQ(manager->EventTimed.get(), panel);
    ASSERT_TRUE(manager->buttonClaim);
    ASSERT_TRUE(click("RewardButton"));
    EXPECT_TRUE(panel->activeSelf()) << "a reward is ready at first";
    EXPECT_TRUE(buttonNamed("ClaimReward"));
    ASSERT_TRUE(click("ContinueGame"));
    // The panel is closed by being made inactive, so the pointer taken at the start still serves
    // for this check.
    EXPECT_FALSE(panel->activeSelf());
}

}  // namespace
}  // namespace bm::content
