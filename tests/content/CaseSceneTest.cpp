// The case-opening scene (28) and the inventory panel of the menu scenes, driven as a player drives
// them: clicks on drawn buttons, frames of a fixed dt, and the stores and draw list read back.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "content/Content.h"
#include "content/scenes/CaseScene.h"
#include "content/scenes/InventoryPanel.h"
#include "content/templates/SkinArt.h"
#include "content/ui/Widgets.h"
#include "platform/core/GameObject.h"
#include "platform/gui/Gui.h"
#include "platform/gui/ui/Canvas.h"
#include "platform/gui/ui/Image.h"
#include "platform/input/Input.h"
#include "platform/kits/AdOverlay.h"
#include "platform/store/SecureStore.h"
#include "profile/CaseScreen.h"
#include "profile/MoneyAdOffer.h"
#include "profile/Inventory.h"
#include "profile/ItemCode.h"
#include "profile/Money.h"
#include "services/StoreKeys.h"
#include "profile/SkinTable.h"
#include "services/ServiceHub.h"
#include "tests/fixtures/TestApp.h"
#include "tests/platform/kits/KitsTestSupport.h"

namespace bm::content {
namespace {

using test::kDt;
// Plays the case-opening and inventory scenes through their drawn buttons and checks both the draw
// list and the saved store. The fixture owns a temporary directory and an App on it; load enters a
// scene, click presses a button by its object name, and rollToEnd waits for a drop. Keeping or
// selling an item loads a scene again, so scene objects are looked up anew and item codes are
// copied first. Stored values are written before load, because the scenes read them as they are
// built. This index is also the scene that a sale loads.
constexpr int kInventoryScene = 29;

// Scene 29 as the menu builds it: the canvas named "Canvas" with the inventory panel below a bar.
void buildInventoryScene(App& app) {
    GameObject& canvas = ui::canvas(app, "Canvas");
    // Stretched over the whole canvas, then made 120 units shorter and moved down by half of that,
    // so the entire gap lies at the top.
    GameObject& area = ui::rect(app, "PanelArea", &canvas, {0, 0}, {1, 1}, {0, -60}, {0, -120});
    buildInventoryPanel(app, canvas, area);
}

// Members are destroyed in reverse order, so the App goes before the directory it works in.
struct CaseScene : ::testing::Test {
    std::unique_ptr<test::TempDir> dir = std::make_unique<test::TempDir>();
    std::unique_ptr<App> app;
    Kits* kits = nullptr;

    void SetUp() override { open(1280, 720); }
    // Replaces the App that SetUp made when a test needs another screen size or the service hub.
    // The old App is reset first so that two never share the directory. Values a test wants in the
    // store are written after this call.
    void open(int w, int h, bool withHub = false) {
        app.reset();
        AppOptions o = test::testOptions(dir->path(), 11);
        o.screenWidth = w;
        o.screenHeight = h;
        app = std::make_unique<App>(o);
        if (withHub) {
            test::ManualClock clock;
            KitsOptions k = test::quietKits(clock);
            k.ads.rewarded = {0.5, 1, 0};
            k.ads.interstitial = {1e9, 1, 0};
            // Shorter than the 1.5 seconds the money offer test waits before it presses the close
            // button.
            k.ads.rewardedDuration = 1;
            kits = &installKits(*app, k);
        }
        // withHub is captured by value because the builder runs when the scene loads, after open
        // has returned.
        app->scenes().add(0, "Menu", [withHub](App& a) {
            if (withHub) a.createObject("Hub").AddComponent<ServiceHub>();
        });
        app->scenes().add(kCaseOpeningBuildIndex, kCaseOpeningSceneName, [](App& a) { buildCaseScene(a); });
        app->scenes().add(kInventoryScene, "Inventory", [](App& a) { buildInventoryScene(a); });
    }
    // The frame after loading fills the draw list, without which the button and label lookups
    // would find nothing of the new scene. The inventory tests add a second frame before they look
    // for items.
    void load(int index) {
        app->LoadSceneNow(index);
        app->frame(kDt);
    }
    void run(float seconds) {
        for (float t = 0; t < seconds; t += kDt) app->frame(kDt);
    }
    SecureStore& store() { return app->secureStore(); }
    // Looked up on every call, since Keep loads the scene again and a stored pointer would refer
    // to the old screen.
    CaseScreen* sort() { return app->FindObjectOfType<CaseScreen>(); }
    const DrawList& drawn() { return app->gui().drawList(); }
    bool drewLabel(const std::string& text) { return drawn().find(DrawKind::Label, text) != nullptr; }
    int labelCount(const std::string& text) { return static_cast<int>(drawn().findAll(DrawKind::Label, text).size()); }
    // Null means the button was not drawn in the last frame, which the tests use as their check
    // for hidden. The pointer leads into the draw list, so read what you need from it before
    // running another frame.
    const DrawEntry* button(const std::string& name) {
        for (const DrawEntry& e : drawn())
            if (e.kind == DrawKind::Button && e.controlName == name) return &e;
        return nullptr;
    }
    // Clicks the drawn button of that object name; runs the frame that sees the click and the one
    // that shows its effect.
    bool click(const std::string& name) {
        const DrawEntry* e = button(name);
        if (!e) return false;
        app->input().click(e->screenRect.center());
        app->frame(kDt);
        app->frame(kDt);
        return true;
    }
    // Every roll draw of the next opening is `r` (the item within the tier stays random).
    void fixDraws(int r) { sort()->drawOverride = [r] { return r; }; }
    // Steps until the drop panel is active and gives up after 2400 frames instead of looping for
    // good. The panel may be active without having been drawn yet, so callers run one more frame
    // before they read labels or click its buttons.
    bool rollToEnd(int limit = 60 * 40) {
        for (int i = 0; i < limit; ++i) {
            if (sort()->droppedWeaponPanel->activeSelf()) return true;
            app->frame(kDt);
        }
        return false;
    }
    // A code is case, tier and item joined by dashes: "2-4-0" is item 0 of tier 4 in case 2. The
    // case index goes into the catalogue unchecked, so pass codes that the game itself produced.
    const CaseItem* itemOf(const std::string& code) {
        ItemCode c = ItemCode::parseLenient(code);
        return caseCatalogue()[static_cast<std::size_t>(c.caseIndex)].item(c.tier, c.item);
    }
};

TEST_F(CaseScene, IsRegisteredAsCaseOpeningAt28) {
    registerContent(*app);
    const SceneInfo* s = app->scenes().find(28);
    // The literal number and name pin the registration: a changed constant fails here, although
    // the rest of the tests would follow it.
    ASSERT_TRUE(s);
    EXPECT_EQ(s->name, "CaseOpening");
}

TEST_F(CaseScene, AFreshProfileListsThreeCasesWithThreeKeysEach) {
    load(kCaseOpeningBuildIndex);
    for (const char* name : {"ALPHA CASE", "BRAVO CASE", "DELTA CASE"}) EXPECT_TRUE(drewLabel(name)) << name;
    EXPECT_EQ(labelCount("3"), 3) << drawn().describe();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(store().GetInt(keys::key(i), -1), 3);
        EXPECT_TRUE(button(std::to_string(i))) << "the open button of case " << i;
    }
    // Starter keys go to cases 0 to 2 and nothing is written for a fourth.
    EXPECT_FALSE(store().HasKey(keys::key(3)));
    EXPECT_TRUE(drewLabel("0.00 $")) << "the money display (the menu creates the first money)";
    // Find yields null for a view that is not showing, and the later tests tell open from closed
    // panels in the same way.
    EXPECT_FALSE(app->Find("RollView"));
    EXPECT_FALSE(app->Find("DropPanel"));
}

// Open, roll, keep; list, use and sell the kept item in the inventory panel.
TEST_F(CaseScene, AKeptDropIsListedEquippedAndSoldFromTheInventory) {
    // A known balance, so that the sale at the end can be checked as 1.0 plus the item's price.
    store().SetFloat(keys::Balance2, 1.0f);
    load(kCaseOpeningBuildIndex);
    fixDraws(960);  // red tiles only: both red items of BRAVO are skins of the skin table
    GameObject* strip = sort()->rollPanel.get();
    const float startX = strip->transform().localPosition.x;
    ASSERT_TRUE(click("1"));
    EXPECT_EQ(store().GetInt(keys::key(1)), 2) << "one key spent";
    EXPECT_EQ(store().GetInt(keys::key(0)), 3);
    EXPECT_EQ(strip->children().size(), 50u);
    EXPECT_TRUE(app->Find("RollView"));
    EXPECT_FALSE(app->Find("CaseView"));
    run(1.0f);
    EXPECT_LT(strip->transform().localPosition.x, startX) << "the strip mover moves the strip leftwards";
    EXPECT_TRUE(button("Skip"));
    EXPECT_FALSE(button("Cancel")) << "no cancel that would spend the key for nothing";

    ASSERT_TRUE(rollToEnd());
    // Draws the drop panel that rollToEnd found active.
    app->frame(kDt);
    EXPECT_EQ(CaseScreen::rollSpeed(*app), 0.0f);
    GameObject* tile = sort()->checkSprite.get();
    ASSERT_TRUE(tile);
    // Copied, because the tile goes away when Keep loads the scene again and the code is still
    // needed to find the item in the store and the inventory.
    const std::string code = tile->name();
    const CaseItem* item = itemOf(code);
    ASSERT_TRUE(item) << code;
    EXPECT_EQ(ItemCode::parseLenient(code).caseIndex, 1);
    // Tier 3 is red, and the same number indexes the achievement counter checked below.
    EXPECT_EQ(ItemCode::parseLenient(code).tier, 3);
    // The tile the ray stopped on is the one drawn under the line.
    auto* canvas = app->Find("Canvas")->GetComponent<Canvas>();
    const Rect lineRect = canvas->screenRectOf(*sort()->lineChecker);
    const Rect tileRect = canvas->screenRectOf(*tile);
    EXPECT_GE(lineRect.center().x, tileRect.x);
    EXPECT_LE(lineRect.center().x, tileRect.x + tileRect.width);
    // The drop panel: its picture, name and price.
    EXPECT_EQ(sort()->droppedWeaponImage->sprite.texture.id, item->itemSprite.texture.id);
    EXPECT_TRUE(drewLabel(Money::format(item->itemPrice))) << drawn().describe();
    EXPECT_TRUE(drewLabel(item->itemName));
    EXPECT_TRUE(drewLabel("RED"));
    EXPECT_EQ(store().GetInt(keys::CasesAll), 1);
    EXPECT_EQ(store().GetInt(keys::achievement(3)), 1) << "a red drop";

    ASSERT_TRUE(click("Keep"));
    EXPECT_EQ(store().GetInt(keys::InvCount), 1);
    EXPECT_EQ(store().GetString(keys::invId(0)), code);
    EXPECT_EQ(app->sceneBuildIndex(), kCaseOpeningBuildIndex);
    EXPECT_FALSE(sort()->caseOpen) << "the scene was loaded again";
    // The label "3" now stands on two cards, as the third shows the spent key.
    EXPECT_EQ(labelCount("3"), 2);
    EXPECT_TRUE(drewLabel("2")) << "the spent key shows on BRAVO's card";

    // The inventory lists the kept item; a tap opens the sell panel.
    load(kInventoryScene);
    app->frame(kDt);
    ASSERT_TRUE(button(code)) << drawn().describe();
    EXPECT_TRUE(drewLabel("1")) << "the stack count";
    EXPECT_FALSE(app->Find("SellPanel"));
    ASSERT_TRUE(click(code));
    ASSERT_TRUE(app->Find("SellPanel"));
    EXPECT_TRUE(drewLabel(item->itemName));
    EXPECT_TRUE(drewLabel(Money::format(item->itemPrice)));

    // USE wears the skin.
    const SkinRow* row = nullptr;
    // The drop is matched to its skin by name. Which of the two red items fell is random, so both
    // need a row in the table; the assert below names the item if it has none.
    for (const SkinRow& r : SkinTable::rows())
        if (r.itemName == item->itemName) row = &r;
    ASSERT_TRUE(row) << item->itemName;
    ASSERT_TRUE(click("Use"));
    EXPECT_EQ(store().GetInt(row->key), row->skin);
    EXPECT_FALSE(app->Find("SellPanel"));
    EXPECT_TRUE(button(code)) << "using keeps the item";

    // SELL pays its price, unequips it and loads 29 without it.
    ASSERT_TRUE(click(code));
    ASSERT_TRUE(click("Sell"));
    app->frame(kDt);
    EXPECT_FLOAT_EQ(store().GetFloat(keys::Balance2), 1.0f + item->itemPrice);
    // The entry is not erased: number 0 stays in the store and holds the sold marker, which the
    // panel does not list.
    EXPECT_EQ(store().GetString(keys::invId(0)), keys::SoldItem);
    // 0 stands for no skin worn, so selling a worn item also takes it off.
    EXPECT_EQ(store().GetInt(row->key), 0);
    EXPECT_EQ(app->sceneBuildIndex(), kInventoryScene);
    EXPECT_FALSE(button(code));
}

TEST_F(CaseScene, FilterButtonsShowOnlyTheTier) {
    // Two equal codes of tier 0 and one of tier 4: the first two share a single button with the
    // count 2, and the YELLOW filter leaves just "2-4-0".
    store().SetInt(keys::InvCount, 3);
    store().SetString(keys::invId(0), "0-0-1");
    store().SetString(keys::invId(1), "2-4-0");
    store().SetString(keys::invId(2), "0-0-1");
    load(kInventoryScene);
    app->frame(kDt);
    EXPECT_TRUE(button("0-0-1"));
    EXPECT_TRUE(button("2-4-0"));
    EXPECT_TRUE(drewLabel("2")) << "equal items stack";
    ASSERT_TRUE(click("FilterYELLOW"));
    EXPECT_FALSE(button("0-0-1"));
    EXPECT_TRUE(button("2-4-0"));
    ASSERT_TRUE(click("FilterALL"));
    EXPECT_TRUE(button("0-0-1"));
}

TEST_F(CaseScene, AnItemDraggedOntoAnotherSlotLandsThere) {
    store().SetInt(keys::InvCount, 1);
    store().SetString(keys::invId(0), "1-2-0");
    load(kInventoryScene);
    app->frame(kDt);
    Inventory* inv = app->FindObjectOfType<Inventory>();
    ASSERT_TRUE(inv);
    ASSERT_GE(inv->slots.size(), 80u);
    auto* canvas = app->Find("Canvas")->GetComponent<Canvas>();
    GameObject* from = inv->slots[0].get();
    GameObject* to = inv->slots[9].get();
    GameObject* item = from->children().front().get();
    Input& in = app->input();
    // Hover, press, move and release each get their own frame, so that the panel sees the drag as
    // separate steps. Merged into one frame, the lift checked below could not be observed.
    in.moveMouse(canvas->screenRectOf(*from).center());
    app->frame(kDt);
    in.pushMouseButton(0, true);
    app->frame(kDt);
    EXPECT_EQ(item->parent(), inv->canvas.get()) << "lifted onto the drag layer";
    in.moveMouse(canvas->screenRectOf(*to).center());
    app->frame(kDt);
    in.pushMouseButton(0, false);
    // One frame handles the drop and the next draws the item in its new place.
    app->frames(2, kDt);
    EXPECT_EQ(item->parent(), to);
    const DrawEntry* shown = button("1-2-0");
    ASSERT_TRUE(shown);
    EXPECT_TRUE(canvas->screenRectOf(*to).Contains(shown->screenRect.center())) << "drawn in its new slot";
}

TEST_F(CaseScene, WithoutAKeyTheNoKeyPanelShowsAndOkReturnsToTheList) {
    // A stored 0 counts as a value: the starter keys are given when nothing is stored, so this
    // case stays empty after loading.
    store().SetInt(keys::key(0), 0);
    load(kCaseOpeningBuildIndex);
    ASSERT_TRUE(click("0"));
    EXPECT_TRUE(app->Find("NoKeyPanel"));
    EXPECT_TRUE(drewLabel("You have no key for this case"));
    EXPECT_EQ(store().GetInt(keys::key(0)), 0);
    // The refusal comes before anything is built or counted: no tiles, no key spent, no
    // achievement.
    EXPECT_EQ(sort()->rollPanel->children().size(), 0u);
    EXPECT_FALSE(app->Find("RollView"));
    EXPECT_EQ(store().GetInt(keys::achievement(0)), 0);
    ASSERT_TRUE(click("BuyMoreKeys"));
    EXPECT_FALSE(app->Find("NoKeyPanel"));
    EXPECT_TRUE(drewLabel("ALPHA CASE")) << "the case list is back";
    ASSERT_TRUE(button("1")) << "the other cases still open";
}

TEST_F(CaseScene, TheAchievementsPanelShowsTheCountersAfterOpenings) {
    load(kCaseOpeningBuildIndex);
    // Taken while the case list is showing, to aim a bare click at the same spot once the panel
    // covers it.
    const Vector2 openAt = button("0")->screenRect.center();
    ASSERT_TRUE(click("Achievements"));
    EXPECT_TRUE(drewLabel("0 / 10")) << drawn().describe();
    EXPECT_TRUE(drewLabel("Case Opener"));
    // The panel covers the case list: a tap where OPEN lies underneath opens nothing.
    app->input().click(openAt);
    app->frames(2, kDt);
    EXPECT_EQ(store().GetInt(keys::key(0)), 3);
    EXPECT_FALSE(sort()->caseOpen);
    ASSERT_TRUE(click("CloseAchievements"));
    EXPECT_FALSE(app->Find("AchievementsPanel"));

    for (int opening = 0; opening < 2; ++opening) {
        // Set in each pass, because the override sits on the current CaseScreen and is lost when
        // the scene is loaded again.
        fixDraws(100);  // blue tiles only
        ASSERT_TRUE(click("0"));
        ASSERT_TRUE(rollToEnd());
        app->frame(kDt);
        ASSERT_TRUE(click("Discard"));
    }
    EXPECT_EQ(store().GetInt(keys::InvCount), 0) << "discarding keeps nothing";
    ASSERT_TRUE(click("Achievements"));
    // Labels read count / goal. Both openings dropped blue, so the opened and blue counters stand
    // at 2 while yellow and red stay at 0.
    EXPECT_TRUE(drewLabel("2 / 10")) << "opened cases";
    EXPECT_TRUE(drewLabel("0 / 3")) << "yellow drops";
    EXPECT_TRUE(drewLabel("2 / 50")) << "blue drops";
    EXPECT_TRUE(drewLabel("0 / 5")) << "red drops";
    EXPECT_TRUE(drewLabel("2 / 100"));
}

TEST_F(CaseScene, TheMoneyOfferShowsARewardedAdOfTheMenusHubAndPays) {
    open(1280, 720, true);
    store().SetFloat(keys::Balance2, 1.5f);
    // The menu is loaded first because it creates the hub. The case scene must then find that very
    // object, so the hub has to outlive the scene it was made in.
    load(0);
    ServiceHub* hub = app->FindObjectOfType<ServiceHub>();
    ASSERT_TRUE(hub);
    app->LoadScene(kCaseOpeningBuildIndex);
    app->frame(kDt);
    // Leaves time for a rewarded advertisement to become ready, which is asserted before it is
    // watched.
    run(1.0f);
    auto* offer = app->FindObjectOfType<MoneyAdOffer>();
    ASSERT_TRUE(offer);
    EXPECT_EQ(offer->adHub.get(), hub) << "found by type";
    EXPECT_TRUE(drewLabel("1.50 $"));

    ASSERT_TRUE(click("FreeMoney"));
    EXPECT_TRUE(drewLabel("+0.20 $"));
    // Cancelling must pay nothing: the final balance of 1.5 + 0.2 = 1.7 allows for one payment in
    // the whole test.
    ASSERT_TRUE(click("CancelAd"));
    EXPECT_FALSE(drewLabel("+0.20 $"));
    ASSERT_TRUE(click("FreeMoney"));
    ASSERT_TRUE(ServiceHub::state(*app).rewardedReady) << "a rewarded advertisement is ready";
    ASSERT_TRUE(click("WatchAd"));
    EXPECT_FALSE(drewLabel("+0.20 $"));
    run(1.5f);
    ASSERT_TRUE(test::clickButton(*app, AdOverlay::kCloseButton, kDt));
    run(0.5f);
    EXPECT_FLOAT_EQ(store().GetFloat(keys::Balance2), 1.7f);
    EXPECT_TRUE(drewLabel("1.70 $")) << "the display refreshes";
}

TEST_F(CaseScene, BackLeadsToTheMenu) {
    load(kCaseOpeningBuildIndex);
    ASSERT_TRUE(click("Back"));
    EXPECT_EQ(app->sceneBuildIndex(), 0);
}

// Every drawn text and button of a screen lies inside the screen, texts fit their boxes, and the
// buttons of the top-most layer do not overlap.
void expectScreenFits(App& app, const std::string& screen) {
    const float W = static_cast<float>(app.screen().width), H = static_cast<float>(app.screen().height);
    const DrawList& list = app.gui().drawList();
    std::size_t topLayer = 0;
    // The last button covering more than 30 % of the screen counts as the backdrop of the top
    // layer, for instance one above 276480 square pixels at 1280x720. Buttons drawn before it lie
    // underneath and may overlap. With no such button the index stays 0.
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].kind == DrawKind::Button && list[i].screenRect.width * list[i].screenRect.height > 0.3f * W * H) topLayer = i;
    std::vector<Rect> buttons;
    int checked = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const DrawEntry& e = list[i];
        if (e.kind != DrawKind::Label && e.kind != DrawKind::Button) continue;
        if (e.kind == DrawKind::Label && e.text.empty()) continue;
        Rect r = e.screenRect;
        // A clipped entry is judged by its visible part, the intersection of its own rectangle and
        // the clip rectangle, so a half-scrolled row does not count as leaving the screen.
        if (e.clipped) {
            const float x0 = std::max(r.x, e.clipRect.x), y0 = std::max(r.y, e.clipRect.y);
            const float x1 = std::min(r.x + r.width, e.clipRect.x + e.clipRect.width);
            const float y1 = std::min(r.y + r.height, e.clipRect.y + e.clipRect.height);
            if (x1 <= x0 || y1 <= y0) continue;  // scrolled out of its view
            r = {x0, y0, x1 - x0, y1 - y0};
        }
        ++checked;
        // Half a pixel of tolerance absorbs rounding in the layout.
        EXPECT_GE(r.x, -0.5f) << screen << ": " << e.controlName << " '" << e.text << "'";
        EXPECT_GE(r.y, -0.5f) << screen << ": " << e.controlName << " '" << e.text << "'";
        EXPECT_LE(r.x + r.width, W + 0.5f) << screen << ": " << e.controlName << " '" << e.text << "'";
        EXPECT_LE(r.y + r.height, H + 0.5f) << screen << ": " << e.controlName << " '" << e.text << "'";
        if (e.kind == DrawKind::Label) {
            GuiStyle style("uitext");
            style.fontSize = e.fontSize;
            style.fontStyle = e.fontStyle;
            // Text is measured with the entry's own font size and compared with rect, not with the
            // screenRect used for the position above. A clipped label is still measured against
            // its full box.
            Vector2 size = app.gui().CalcSize(GuiContent(e.text), style);
            EXPECT_LE(size.x, e.rect.width + 1) << screen << ": '" << e.text << "' is wider than its box";
            EXPECT_LE(size.y, e.rect.height + 1) << screen << ": '" << e.text << "' is taller than its box";
        } else if (i > topLayer && !e.clipped) {
            // Each button is compared with those already collected, so every pair is tested once.
            // Clipped buttons are left out, since their full rectangles may reach beyond the view.
            for (const Rect& other : buttons)
                EXPECT_FALSE(other.Overlaps(e.screenRect)) << screen << ": button " << e.controlName << " overlaps another";
            buttons.push_back(e.screenRect);
        }
    }
    // An empty draw list would otherwise pass without a single check.
    EXPECT_GT(checked, 0) << screen;
}

TEST_F(CaseScene, EveryScreenFitsAt1280x720And1920x1080) {
    struct Size {
        int w, h;
    };
    for (Size s : {Size{1280, 720}, Size{1920, 1080}}) {
        const std::string at = std::to_string(s.w) + "x" + std::to_string(s.h) + " ";
        // A new directory gives each size a new profile; otherwise spent keys and the kept item of
        // the first pass would carry over.
        dir = std::make_unique<test::TempDir>();
        open(s.w, s.h);
        // Case 2 has no key and leads to the no-key panel, while case 0 keeps its keys for the
        // roll further down.
        store().SetInt(keys::key(2), 0);
        load(kCaseOpeningBuildIndex);
        expectScreenFits(*app, at + "case list");
        ASSERT_TRUE(click("Achievements"));
        expectScreenFits(*app, at + "achievements");
        ASSERT_TRUE(click("CloseAchievements"));
        ASSERT_TRUE(click("FreeMoney"));
        expectScreenFits(*app, at + "money offer");
        ASSERT_TRUE(click("CancelAd"));
        ASSERT_TRUE(click("2"));
        expectScreenFits(*app, at + "no key");
        ASSERT_TRUE(click("BuyMoreKeys"));
        fixDraws(995);
        ASSERT_TRUE(click("0"));
        // Stops in the middle of the roll, when tiles are crossing the edges of their view.
        run(0.5f);
        expectScreenFits(*app, at + "roll");
        ASSERT_TRUE(rollToEnd());
        app->frame(kDt);
        expectScreenFits(*app, at + "drop");
        ASSERT_TRUE(click("Keep"));

        load(kInventoryScene);
        app->frame(kDt);
        expectScreenFits(*app, at + "inventory");
        // Which item fell is partly random, so its code is read back from the store to find its
        // button.
        const std::string code = store().GetString(keys::invId(0));
        ASSERT_TRUE(click(code));
        expectScreenFits(*app, at + "sell panel");
    }
}

// SKIP stops the roll at once and still shows the drop the stopped strip points at; the key was
// spent for that drop, which KEEP keeps.
TEST_F(CaseScene, SkipShowsTheDropAtOnceAndKeepsIt) {
    store().SetFloat(keys::Balance2, 1.0f);
    load(kCaseOpeningBuildIndex);
    fixDraws(960);
    ASSERT_TRUE(click("0"));
    run(0.5f);
    // Makes sure the roll is still going, so that the drop seen below comes from SKIP.
    ASSERT_FALSE(sort()->droppedWeaponPanel->activeSelf());
    ASSERT_TRUE(click("Skip"));
    for (int i = 0; i < 5 && !sort()->droppedWeaponPanel->activeSelf(); ++i) app->frame(kDt);
    ASSERT_TRUE(sort()->droppedWeaponPanel->activeSelf()) << "the drop shows within a few frames of SKIP";
    EXPECT_EQ(CaseScreen::rollSpeed(*app), 0.0f);
    GameObject* tile = sort()->checkSprite.get();
    ASSERT_TRUE(tile);
    auto* canvas = app->Find("Canvas")->GetComponent<Canvas>();
    const Rect lineRect = canvas->screenRectOf(*sort()->lineChecker);
    const Rect tileRect = canvas->screenRectOf(*tile);
    EXPECT_GE(lineRect.center().x, tileRect.x) << "the drop is the tile under the line";
    EXPECT_LE(lineRect.center().x, tileRect.x + tileRect.width);
    const std::string code = tile->name();
    ASSERT_TRUE(itemOf(code));
    app->frame(kDt);
    EXPECT_TRUE(drewLabel(itemOf(code)->itemName)) << drawn().describe();
    // The key was spent on opening, 3 to 2, and skipping takes no second one.
    EXPECT_EQ(store().GetInt(keys::key(0)), 2);
    ASSERT_TRUE(click("Keep"));
    EXPECT_EQ(store().GetString(keys::invId(0)), code);
}

}  // namespace
}  // namespace bm::content
