/*
 * Follows the opening of a case from the draw numbers to the stored drop. The data tests call
 * static functions and need no App. The scene tests load the case scene, start an opening and step
 * frames until the drop panel shows; the tile that stops carries the item code as its name, and
 * the price, the tier counter and the kept record follow from that name. Fixed draws are set after
 * the load, because they hang on the loaded CaseScreen. Keep and Cancel rebuild the scene, so
 * screen and tile pointers must be fetched again after them.
 */
#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/gui/ui/Text.h"
#include "platform/physics/BoxCollider2D.h"
#include "profile/CaseCatalogue.h"
#include "profile/CaseScreen.h"
#include "profile/ItemCode.h"
#include "profile/Money.h"
#include "services/StoreKeys.h"
#include "tests/profile/ProfileTestSupport.h"

namespace bm::test {
namespace {

constexpr int kCaseScene = 28;

TEST(RollDraw, TierOfEveryDrawRange) {
    struct Case {
        int r;
        int tier;
    };
    // The values sit on both edges of each range. Tier -1 (501 to 720) is no tier but a repeat of
    // the previous tile; tier 4 is the narrowest range, 991 to 999.
    for (Case c : {Case{0, 0}, Case{500, 0}, Case{501, -1}, Case{720, -1}, Case{721, 1}, Case{830, 1}, Case{831, 2},
                   Case{950, 2}, Case{951, 3}, Case{990, 3}, Case{991, 4}, Case{999, 4}})
        EXPECT_EQ(CaseScreen::tierOfDraw(c.r), c.tier) << "r = " << c.r;
    // -1 means that the tier has no achievement counter of its own.
    EXPECT_EQ(CaseScreen::achievementOfTier(0), 2);
    EXPECT_EQ(CaseScreen::achievementOfTier(1), -1);
    EXPECT_EQ(CaseScreen::achievementOfTier(2), -1);
    EXPECT_EQ(CaseScreen::achievementOfTier(3), 3);
    EXPECT_EQ(CaseScreen::achievementOfTier(4), 1);
}

TEST(ItemCodes, StrictAndLenientReading) {
    EXPECT_EQ(ItemCode::format(2, 0, 5), "2-0-5");
    auto ok = ItemCode::parse("12-4-7");
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->caseIndex, 12);
    EXPECT_EQ(ok->tier, 4);
    EXPECT_EQ(ok->item, 7);
    for (const char* bad : {"", "e-e-e", "1-2", "1-2-3-4", "1--2", "a-1-2", "1-2-3x", " 1-2-3", "1-2-"})
        EXPECT_FALSE(ItemCode::parse(bad)) << bad;
    // Lenient reading turns the unreadable "x" and the absent third part into 0, where strict
    // parsing gives no code at all.
    ItemCode l = ItemCode::parseLenient("x-3");
    EXPECT_EQ(l.caseIndex, 0);
    EXPECT_EQ(l.tier, 3);
    EXPECT_EQ(l.item, 0);
    // Without the empty part the text reads 1, 2, 3, so the tier is 2.
    l = ItemCode::parseLenient("1--2-3");
    EXPECT_EQ(l.tier, 2) << "empty parts are dropped";
}

TEST(CaseCatalogueData, MalformedCasesAreLeftOut) {
    Log log;
    // The second tier of NOPURPLE is empty, and one empty tier drops the whole case. GOOD then
    // moves up to index 0.
    auto some = CaseCatalogue::load(R"({"cases": [
        {"name": "NOPURPLE", "tiers": [[{"name": "A | B", "price": 1}], [], [{"name": "C | D", "price": 1}],
                                       [{"name": "E | F", "price": 1}], [{"name": "G | H", "price": 1}]]},
        {"name": "GOOD", "tiers": [[{"name": "A | B", "price": 1}], [{"name": "A | B", "price": 1}],
                                   [{"name": "A | B", "price": 1}], [{"name": "A | B", "price": 1}],
                                   [{"name": "A | B", "price": 1}]]}]})",
                                    &log);
    ASSERT_EQ(some.size(), 1u);
    EXPECT_EQ(some[0].caseName, "GOOD");
    EXPECT_TRUE(log.contains("NOPURPLE"));
    EXPECT_TRUE(CaseCatalogue::load("not json", &log).empty());
}

struct CaseOpeningTest : ProfileTest {
    CaseScreen* sort() { return app->FindObjectOfType<CaseScreen>(); }
    GameObject* find(const std::string& name) { return app->Find(name); }
    // Fixed draws for the next opening, then the App's random source.
    void draws(std::vector<int> values) {
        // The lambda outlives this call, so it shares ownership of the values and the position.
        // Copies of it advance the same position and do not start the list again.
        auto shared = std::make_shared<std::vector<int>>(std::move(values));
        auto at = std::make_shared<std::size_t>(0);
        sort()->drawOverride = [this, shared, at]() {
            if (*at < shared->size()) return (*shared)[(*at)++];
            return app->random().RangeInt(0, 999);
        };
    }
    std::vector<GameObject*> tiles() {
        std::vector<GameObject*> out;
        for (auto& c : sort()->rollPanel->children()) out.push_back(c.get());
        return out;
    }
    // Frames until the drop panel shows; false after `limit` frames.
    bool rollToEnd(int limit = 3000) {
        // The panel is tested before each frame, so a panel that is already open returns true
        // without running one.
        for (int i = 0; i < limit; ++i) {
            if (sort()->droppedWeaponPanel->activeSelf()) return true;
            app->frame(kProfileDt);
        }
        return false;
    }
};

TEST_F(CaseOpeningTest, FirstStartCreatesKeysCountersAndCards) {
    load(kCaseScene);
    // The test catalogue has two cases, so keys 0 and 1 start at 3 and key 2 is not created.
    EXPECT_EQ(store().GetInt(keys::key(0), -1), 3);
    EXPECT_EQ(store().GetInt(keys::key(1), -1), 3);
    EXPECT_FALSE(store().HasKey(keys::key(2)));
    EXPECT_TRUE(store().HasKey(keys::InvCount));
    EXPECT_TRUE(store().HasKey(keys::CasesAll));
    EXPECT_TRUE(drewLabel(*app, "TEST CASE"));
    EXPECT_TRUE(drewLabel(*app, "SECOND CASE"));
    EXPECT_EQ(sort()->caseContent->children().size(), 2u);
    EXPECT_EQ(CaseScreen::rollSpeed(*app), -890.0f);
    EXPECT_EQ(sort()->rollPower, 25.0f);

    // A case added later gets its keys at the next start; existing counts stay.
    store().SetInt(keys::key(0), 1);
    auto bigger = testCatalogue();
    bigger.push_back(bigger[1]);
    // Adding a scene under the same build index replaces the earlier one. The catalogue is
    // captured by value because the builder runs later, at the load.
    app->scenes().add(kCaseScene, "CaseOpening", [bigger](App& a) { buildCaseScreen(a, bigger); });
    load(kCaseScene);
    EXPECT_EQ(store().GetInt(keys::key(0)), 1);
    EXPECT_EQ(store().GetInt(keys::key(2)), 3);
}

TEST_F(CaseOpeningTest, OpeningWithOneKeyRollsThenTheNextPressShowsTheNoKeyMessage) {
    store().SetInt(keys::key(0), 1);
    load(kCaseScene);
    ASSERT_TRUE(clickNamedButton(*app, "0")) << "the open button carries the case index as its name";
    EXPECT_EQ(store().GetInt(keys::key(0)), 0);
    EXPECT_TRUE(sort()->caseOpen);
    EXPECT_EQ(tiles().size(), 50u);
    // The power of a roll is random; the test holds it to the range 60 to 149.
    EXPECT_GE(sort()->rollPower, 60.0f);
    EXPECT_LE(sort()->rollPower, 149.0f);
    EXPECT_EQ(store().GetInt(keys::achievement(0)), 1);
    EXPECT_EQ(store().GetInt(keys::achievement(4)), 1);
    EXPECT_EQ(store().GetInt(keys::CasesAll), 0) << "counted when the drop shows";

    ASSERT_TRUE(clickNamedButton(*app, "Cancel"));
    app->frame(kProfileDt);
    EXPECT_EQ(store().GetInt(keys::InvCount), 0) << "a discarded roll stores nothing";
    EXPECT_TRUE(drewLabel(*app, "0")) << "the rebuilt card shows no keys";
    // The opening has already played sounds, and the comparison below expects exactly one entry.
    playedSounds(*app).clear();
    ASSERT_TRUE(clickNamedButton(*app, "0"));
    // find yields nothing for an inactive object, so these checks tell whether a panel is visible.
    EXPECT_TRUE(find("NoKeyPanel"));
    EXPECT_TRUE(drewLabel(*app, "You have no key for this case"));
    EXPECT_FALSE(find("CaseView")) << "the case list is hidden";
    EXPECT_EQ(playedSounds(*app), std::vector<std::string>{"Info"});
    EXPECT_EQ(store().GetInt(keys::key(0)), 0);
    EXPECT_EQ(store().GetInt(keys::achievement(0)), 1) << "no key, no opening";
    ASSERT_TRUE(clickNamedButton(*app, "BuyMoreKeys"));
    EXPECT_FALSE(find("NoKeyPanel"));
}

TEST_F(CaseOpeningTest, ARepeatOnTheFirstTileGivesTier0Item0) {
    load(kCaseScene);
    // One draw decides one tile: 600 is a repeat with no tile before it and falls back to 0-0-0,
    // 995 gives tier 4, 700 repeats that tile, and 860 gives tier 2. Tiles after these four use
    // the App's random source.
    draws({600, 995, 700, 860});
    sort()->caseOpenButton(0);
    auto t = tiles();
    ASSERT_EQ(t.size(), 50u);
    EXPECT_EQ(t[0]->name(), "0-0-0");
    EXPECT_EQ(t[1]->name(), "0-4-0");
    EXPECT_EQ(t[2]->name(), "0-4-0") << "a repeat copies the previous tile";
    EXPECT_EQ(t[3]->name(), "0-2-0");
}

TEST_F(CaseOpeningTest, ARollDrivenToItsEndStopsOnATileShowsItsPriceAndKeepsExactlyThatCode) {
    load(kCaseScene);
    ASSERT_TRUE(clickNamedButton(*app, "0"));
    ASSERT_TRUE(rollToEnd());
    EXPECT_EQ(CaseScreen::rollSpeed(*app), 0.0f);
    // checkSprite holds the tile that the roll stopped on; its name is the code that Keep stores.
    GameObject* tile = sort()->checkSprite.get();
    ASSERT_NE(tile, nullptr);
    // The stopped tile lies under the line checker.
    const float lineX = sort()->lineChecker->transform().position().x;
    const float tileX = tile->transform().position().x;
    EXPECT_LE(std::fabs(lineX - tileX), 75.0f);
    ItemCode code = ItemCode::parseLenient(tile->name());
    // The opening used case 0, so the expected price is looked up there with the tier and item
    // read from the tile's name.
    const CaseItem* item = sort()->casesList[0].item(code.tier, code.item);
    ASSERT_NE(item, nullptr) << tile->name();
    app->frame(kProfileDt);
    EXPECT_TRUE(drewLabel(*app, Money::format(item->itemPrice))) << tile->name();
    EXPECT_EQ(store().GetInt(keys::CasesAll), 1);
    const std::string kept = tile->name();
    ASSERT_TRUE(clickNamedButton(*app, "Keep"));
    app->frame(kProfileDt);
    EXPECT_EQ(store().GetInt(keys::InvCount), 1);
    EXPECT_EQ(store().GetString(keys::invId(0)), kept);
    EXPECT_FALSE(store().HasKey(keys::invId(1)));
    EXPECT_EQ(store().GetInt(keys::CasesAll), 1) << "counted once";
    EXPECT_FALSE(sort()->caseOpen) << "the scene was loaded again";
    // The case started with 3 keys and the opening spent one.
    EXPECT_TRUE(drewLabel(*app, "2")) << "the rebuilt card shows the spent key";
}

TEST_F(CaseOpeningTest, DropCountsTheTierAchievementAndShowsThePrice) {
    struct Case {
        int draw;
        int tier;
        int counter;  // achievement counter raised besides 0 and 4, or -1
        const char* price;
    };
    // Each draw lies inside the range of its tier. Tier 0 holds several items, so its price
    // depends on the item drawn and the row names none.
    for (Case c : {Case{100, 0, 2, nullptr}, Case{800, 1, -1, "0.50 $"}, Case{900, 2, -1, "1.25 $"},
                   Case{960, 3, 3, "2.50 $"}, Case{995, 4, 1, "9.99 $"}}) {
        // Counters add up in the store, so each row needs an empty profile for the exact values
        // below to hold.
        fresh();
        load(kCaseScene);
        // With the same draw for all 50 tiles the tier of the drop is known, whichever tile stops
        // under the line.
        std::vector<int> all(50, c.draw);
        draws(all);
        sort()->caseOpenButton(0);
        ASSERT_TRUE(rollToEnd());
        app->frame(kProfileDt);
        if (c.price) {
            EXPECT_TRUE(drewLabel(*app, c.price)) << c.tier;
        }
        // Of counters 1 to 3 just the one that belongs to the tier may rise. A draw of 960 gives
        // tier 3 and raises counter 3, while tiers 1 and 2 raise none of them.
        for (int k : {1, 2, 3})
            EXPECT_EQ(store().GetInt(keys::achievement(k)), k == c.counter ? 1 : 0) << "tier " << c.tier << " counter " << k;
        EXPECT_EQ(store().GetInt(keys::achievement(0)), 1);
        EXPECT_EQ(store().GetInt(keys::achievement(4)), 1);
        EXPECT_EQ(store().GetInt(keys::CasesAll), 1);
    }
}

TEST_F(CaseOpeningTest, ATileThatNamesNoCatalogueItemShowsNoPriceAndCountsNoTier) {
    load(kCaseScene);
    draws(std::vector<int>(50, 100));
    sort()->caseOpenButton(0);
    // The rename comes after the opening has built the tiles and before the roll ends, since the
    // drop is worked out from the tile's name. "0-0-99" is a well-formed code whose item does not
    // exist.
    for (GameObject* t : tiles()) t->setName("0-0-99");
    ASSERT_TRUE(rollToEnd());
    app->frame(kProfileDt);
    // A draw of 100 gives tier 0, which would raise counter 2 had the tile kept its name. The
    // opening itself still counts in CasesAll.
    EXPECT_EQ(store().GetInt(keys::achievement(2)), 0);
    EXPECT_EQ(store().GetInt(keys::CasesAll), 1);
    EXPECT_TRUE(app->log().contains("names no item of the catalogue"));
}

}  // namespace
}  // namespace bm::test
