/*
 * Checks the inventory scene against item records in the store: building the slots, filtering,
 * selling, equipping and dragging. Tests write the records before the load, which skips sold and
 * unreadable ones and stacks equal codes in one slot. Selling and equipping go through the
 * CaseScreen of the same scene: SellItem picks an item and its record, then SellThisItem or
 * UseSkin acts on that choice and changes the store. A sold record stays in place as a tombstone,
 * so the indices of later records do not shift, although the slots close up at the next load.
 */
#include "platform/core/GameObject.h"
#include "platform/gui/Gui.h"
#include "platform/gui/ui/Canvas.h"
#include "platform/gui/ui/Text.h"
#include "platform/input/Input.h"
#include "profile/CaseScreen.h"
#include "profile/Inventory.h"
#include "profile/Item.h"
#include "profile/ItemCode.h"
#include "services/StoreKeys.h"
#include "tests/profile/ProfileTestSupport.h"

namespace bm::test {
namespace {

constexpr int kInventoryScene = 29;

struct InventoryTest : ProfileTest {
    // Writes the codes as records 0, 1, 2 and so on, followed by their count. Call it before load,
    // because the slots are built from the store at that point.
    void records(const std::vector<std::string>& codes) {
        for (std::size_t i = 0; i < codes.size(); ++i) store().SetString(keys::invId(static_cast<int>(i)), codes[i]);
        store().SetInt(keys::InvCount, static_cast<int>(codes.size()));
    }
    Inventory* inventory() { return app->FindObjectOfType<Inventory>(); }
    CaseScreen* sort() { return app->FindObjectOfType<CaseScreen>(); }
    // The pointer belongs to the currently loaded inventory; fetch it again after a sale, which
    // rebuilds the scene.
    GameObject* slot(std::size_t i) { return inventory()->slots[i].get(); }
    std::string label(GameObject& item) { return item.children().front()->GetComponent<Text>()->text; }
    // The screen-pixel centre of a slot as the canvas draws it.
    Vector2 centreOf(GameObject& g) {
        Canvas* c = app->Find("Canvas")->GetComponent<Canvas>();
        return c->screenRectOf(g).center();
    }
};

TEST_F(InventoryTest, EqualCodesStackInOneSlotWithTheStackSizeOnTheTopCopy) {
    // Records 0 and 2 are equal and share slot 0; record 1 takes slot 1, and nothing is left for
    // slot 2.
    records({"0-0-3", "0-1-0", "0-0-3"});
    load(kInventoryScene);
    ASSERT_EQ(slot(0)->children().size(), 2u);
    ASSERT_EQ(slot(1)->children().size(), 1u);
    EXPECT_TRUE(slot(2)->children().empty());
    EXPECT_EQ(slot(0)->children()[0]->name(), "0-0-3");
    // The last child is the top copy and carries the stack size; the copy below it keeps its own
    // 1.
    EXPECT_EQ(label(*slot(0)->children()[1]), "2");
    EXPECT_EQ(label(*slot(0)->children()[0]), "1");
    EXPECT_EQ(slot(1)->children()[0]->name(), "0-1-0");
    EXPECT_EQ(label(*slot(1)->children()[0]), "1");
    // idInventory keeps the order of the records, not that of the slots, so equal codes appear in
    // it twice.
    EXPECT_EQ(inventory()->idInventory, (std::vector<std::string>{"0-0-3", "0-1-0", "0-0-3"}));
}

TEST(InventorySlots, SlotCountFollowsTheRecordsEverWritten) {
    struct Case {
        int records;
        int slots;
    };
    // The pairs sit on both sides of each step: 80 slots below 50 records, 100 up to 149, 300 up
    // to 349, and 500 from there on, however many records there are.
    for (Case c : {Case{0, 80}, Case{49, 80}, Case{50, 100}, Case{149, 100}, Case{150, 300}, Case{349, 300},
                   Case{350, 500}, Case{2000, 500}})
        EXPECT_EQ(Inventory::slotCountFor(c.records), c.slots) << c.records;
}

TEST_F(InventoryTest, TheGridIsBuiltWithTheSlotCountOfTheStoredRecordCount) {
    for (auto [count, slots] : {std::pair{49, 80}, std::pair{50, 100}, std::pair{150, 300}, std::pair{350, 500}}) {
        fresh();
        // Sold records still count towards the size of the grid, although none of them fills a
        // slot.
        std::vector<std::string> sold(static_cast<std::size_t>(count), keys::SoldItem);
        records(sold);
        load(kInventoryScene);
        EXPECT_EQ(inventory()->slots.size(), static_cast<std::size_t>(slots)) << count;
        EXPECT_TRUE(slot(0)->children().empty()) << "sold records are not shown";
    }
}

TEST_F(InventoryTest, RecordsThatAreNotCatalogueItemsAreSkippedWithALogLine) {
    // "garbage", "1-2" and "0-x-1" are not codes at all; "0-9-0", "5-0-0" and "0-0-17" are well
    // formed but name a tier, a case and an item that do not exist. The two good records fill
    // slots 0 and 1 without gaps.
    records({"garbage", "0-0-1", "1-2", "0-9-0", "5-0-0", "0-0-17", "0-x-1", keys::SoldItem, "0-4-0"});
    load(kInventoryScene);
    ASSERT_EQ(slot(0)->children().size(), 1u);
    EXPECT_EQ(slot(0)->children()[0]->name(), "0-0-1");
    ASSERT_EQ(slot(1)->children().size(), 1u);
    EXPECT_EQ(slot(1)->children()[0]->name(), "0-4-0");
    EXPECT_TRUE(slot(2)->children().empty());
    for (const char* bad : {"garbage", "1-2", "0-9-0", "5-0-0", "0-0-17", "0-x-1"})
        EXPECT_TRUE(app->log().contains(std::string("(\"") + bad + "\")")) << bad;
    EXPECT_FALSE(app->log().contains("(\"e-e-e\")")) << "sold records are skipped silently";
}

TEST_F(InventoryTest, FilterShowsOnlyTheTierAndMinusOneShowsEverySlotAgain) {
    // The two 0-3-0 records stack, so slot 0 holds tier 3, slot 1 tier 0 and slot 2 tier 4. Slot 3
    // is empty.
    records({"0-3-0", "0-0-0", "0-3-0", "0-4-0"});
    load(kInventoryScene);
    inventory()->SortItems(3);
    EXPECT_TRUE(slot(0)->activeSelf());
    EXPECT_FALSE(slot(1)->activeSelf());
    EXPECT_FALSE(slot(2)->activeSelf());
    EXPECT_TRUE(slot(3)->activeSelf()) << "empty slots keep their state";
    // A new filter replaces the previous one: slot 2, hidden by the filter for tier 3, has to come
    // back.
    inventory()->SortItems(4);
    EXPECT_FALSE(slot(0)->activeSelf());
    EXPECT_TRUE(slot(2)->activeSelf());
    inventory()->SortItems(-1);
    for (std::size_t i = 0; i < 5; ++i) EXPECT_TRUE(slot(i)->activeSelf()) << i;
}

TEST_F(InventoryTest, SellingWritesTheTombstoneAddsThePriceAndKeepsTheCount) {
    // Six different codes do not stack, so record 5 lies in slot 5 and both numbers can be used
    // for the same item.
    records({"0-0-0", "0-0-1", "0-0-2", "0-0-3", "0-1-0", "0-3-0"});
    store().SetFloat(keys::Balance2, 1.0f);
    store().SetInt(keys::AK47, 4);
    load(kInventoryScene);
    GameObject* item = slot(5)->children()[0].get();
    ASSERT_EQ(item->name(), "0-3-0");
    ASSERT_TRUE(clickNamedButton(*app, "0-3-0")) << "the item's button opens the sell panel";
    EXPECT_TRUE(app->Find("SellPanel"));
    EXPECT_TRUE(drewLabel(*app, "AK47 | Lion"));
    EXPECT_TRUE(drewLabel(*app, "2.50 $"));
    // iNum is the index of the record that the open panel would sell.
    EXPECT_EQ(CaseScreen::iNum(*app), 5);
    ASSERT_TRUE(clickNamedButton(*app, "Sell"));
    EXPECT_EQ(store().GetString(keys::invId(5)), keys::SoldItem);
    // The starting balance of 1.0 plus the price of 2.50.
    EXPECT_FLOAT_EQ(store().GetFloat(keys::Balance2), 3.5f);
    // The count includes tombstones. Lowering it would cut the last record off from the next load.
    EXPECT_EQ(store().GetInt(keys::InvCount), 6);
    EXPECT_EQ(store().GetInt(keys::AK47, -1), 0) << "selling a worn skin's item unequips the weapon";
    app->frame(kProfileDt);
    EXPECT_EQ(app->sceneBuildIndex(), kInventoryScene);
    EXPECT_TRUE(slot(5)->children().empty()) << "rebuilt without the sold item";
}

TEST_F(InventoryTest, AStaleSaleSellsNothingButHasUnequipped) {
    records({"0-0-0"});
    store().SetFloat(keys::Balance2, 1.0f);
    store().SetInt(keys::AK47, 1);
    load(kInventoryScene);
    // The arguments are the case, the tier, the item and the index of the record.
    sort()->SellItem(0, 0, 0, 0);  // "AK47 | Poison"
    store().SetString(keys::invId(0), keys::SoldItem);  // sold meanwhile
    // The sale compares the stored record with the item in the panel and pays nothing when they
    // differ. The weapon is unequipped before that comparison, so its key drops to 0 even though
    // the sale is refused.
    sort()->SellThisItem();
    app->frame(kProfileDt);
    EXPECT_FLOAT_EQ(store().GetFloat(keys::Balance2), 1.0f);
    EXPECT_EQ(store().GetString(keys::invId(0)), keys::SoldItem);
    EXPECT_EQ(store().GetInt(keys::AK47, -1), 0);
    EXPECT_TRUE(app->Find("SellPanel")) << "the panel stays open";
}

TEST_F(InventoryTest, ASellRequestOutsideTheCatalogueOpensNoPanel) {
    records({"0-0-0"});
    store().SetFloat(keys::Balance2, 1.0f);
    load(kInventoryScene);
    sort()->SellItem(0, 3, 0, 0);  // a real item first, so the panel holds a price
    sort()->SellThisItem();        // record 0 is 0-0-0, not 0-3-0: refused
    // There is no case 7, so the request leaves the panel's earlier item and price untouched. The
    // sale after it must still fail, as record 0 does not hold 0-3-0.
    sort()->SellItem(7, 0, 0, 0);
    EXPECT_EQ(sort()->sName, "0-3-0") << "the panel still names the earlier item";
    sort()->SellThisItem();
    EXPECT_FLOAT_EQ(store().GetFloat(keys::Balance2), 1.0f);
    EXPECT_EQ(store().GetString(keys::invId(0)), "0-0-0");
}

TEST_F(InventoryTest, EquipStoresTheSkinAndTakesTheLentTimedSkinsBackFirst) {
    struct Case {
        const char* name;
        int c, l, w;
        const char* key;
        int skin;  // stored under key; -1: nothing equipped
    };
    // AK47 and RPG are among the keys cleared for lent skins and Sar21 is not, so the rows cover a
    // weapon inside that group and one outside it.
    for (Case c : {Case{"AK47 | Camo", 0, 0, 3, keys::AK47, 3}, Case{"SAR21 | Sky", 1, 0, 0, keys::Sar21, 1},
                   Case{"RPG | Flame", 0, 4, 0, keys::RPG, 1}}) {
        fresh();
        records({ItemCode::format(c.c, c.l, c.w)});
        // Timedreward set to 1 marks the skins as lent. UseSkin must clear the six keys before it
        // stores the new skin; in the reverse order AK47 would end at 0 and not at 3.
        for (const char* k : {keys::AK47, keys::MP5, keys::M87, keys::Deagle, keys::Blaser, keys::RPG}) store().SetInt(k, 2);
        store().SetInt(keys::Timedreward, 1);
        load(kInventoryScene);
        sort()->SellItem(c.c, c.l, c.w, 0);
        ASSERT_EQ(sort()->nameSell->text, c.name);
        sort()->UseSkin();
        EXPECT_EQ(store().GetInt(keys::Timedreward, -1), 0) << c.name;
        for (const char* k : {keys::AK47, keys::MP5, keys::M87, keys::Deagle, keys::Blaser, keys::RPG})
            if (std::string(k) != c.key) {
                EXPECT_EQ(store().GetInt(k, -1), 0) << c.name << " " << k;
            }
        EXPECT_EQ(store().GetInt(c.key), c.skin) << c.name;
        EXPECT_FALSE(sort()->sellPanel->activeSelf());
        EXPECT_EQ(store().GetString(keys::invId(0)), ItemCode::format(c.c, c.l, c.w)) << "equipping spends nothing";
    }
}

TEST_F(InventoryTest, EquipWithoutALentSkinLeavesTheOthers) {
    records({"0-0-2"});
    // Timedreward is not set here, so the MP5 skin counts as the player's own and must survive.
    store().SetInt(keys::MP5, 2);
    load(kInventoryScene);
    sort()->SellItem(0, 0, 2, 0);  // "DAO | Skin1"
    sort()->UseSkin();
    EXPECT_EQ(store().GetInt(keys::Dao1), 1);
    EXPECT_EQ(store().GetInt(keys::MP5), 2);
}

TEST_F(InventoryTest, ADragStartsFromTheItemUnderThePointerAndSwapsWithTheTargetSlot) {
    records({"0-0-0", "0-1-0"});
    load(kInventoryScene);
    GameObject* a = slot(0)->children()[0].get();
    GameObject* b = slot(1)->children()[0].get();
    Input& in = app->input();
    // The move, the press and the release each get a frame of their own, so the inventory sees
    // them one after the other.
    in.moveMouse(centreOf(*slot(0)));
    app->frame(kProfileDt);
    in.pushMouseButton(0, true);
    app->frame(kProfileDt);
    EXPECT_EQ(inventory()->selectedItem.get(), a);
    EXPECT_TRUE(inventory()->canGrab);
    // While it is dragged, the item hangs on the canvas and not on its slot; the release gives it
    // a slot again.
    EXPECT_EQ(a->parent(), inventory()->canvas.get());
    in.moveMouse(centreOf(*slot(1)));
    app->frame(kProfileDt);
    in.pushMouseButton(0, false);
    app->frame(kProfileDt);
    // The target slot was taken, so its item goes to the slot where the drag began.
    EXPECT_EQ(a->parent(), slot(1));
    EXPECT_EQ(b->parent(), slot(0));
    EXPECT_FALSE(inventory()->selectedItem);
    EXPECT_FALSE(inventory()->canGrab);
}

TEST_F(InventoryTest, APressOverAnEmptySlotStartsNoDrag) {
    records({"0-0-0"});
    load(kInventoryScene);
    Input& in = app->input();
    in.moveMouse(centreOf(*slot(3)));
    app->frame(kProfileDt);
    in.pushMouseButton(0, true);
    app->frame(kProfileDt);
    EXPECT_FALSE(inventory()->selectedItem);
    // The slot under the pointer is recorded even when it is empty; a drag also needs an item in
    // it.
    EXPECT_EQ(inventory()->selectedSlot.get(), slot(3));
    in.pushMouseButton(0, false);
    app->frame(kProfileDt);
}

}  // namespace
}  // namespace bm::test
