/*
 * Follows a weapon purchase in the workshop scene from picking a weapon to the keys it leaves in
 * the store. A Pick button selects a weapon and shows its name and price; buying then takes the
 * price from the stored tools and writes the weapon's "buyed" mark and its unlock key. Those
 * unlock keys are what WeaponUnlocks looks for when it switches objects on. The shop also
 * remembers that a purchase was made until back() is called, so the order of pick, buy and back
 * matters.
 */
#include "platform/core/GameObject.h"
#include "platform/gui/ui/Button.h"
#include "profile/BuyWeaponNew.h"
#include "profile/CanvasScript.h"
#include "profile/WeaponToolsCounter.h"
#include "services/StoreKeys.h"
#include "profile/WeaponUnlocks.h"
#include "tests/profile/ProfileTestSupport.h"

namespace bm::test {
namespace {

constexpr int kWorkshop = 31;

struct WorkshopTest : ProfileTest {
    // Looked up on each call, so after another load() it finds the component of the scene that is
    // current then.
    BuyWeaponNew* shop() { return app->FindObjectOfType<BuyWeaponNew>(); }
    int tools() { return store().GetInt(keys::Currentweapontools); }
};

TEST_F(WorkshopTest, AwpIsRefusedAt4999AndBoughtAt5000LeavingZero) {
    // The two counts sit on either side of the price of 5000. fresh() starts each pass on its own
    // profile, so nothing stored by one pass reaches the next.
    for (auto [held, bought] : {std::pair{4999, false}, std::pair{5000, true}}) {
        fresh();
        store().SetInt(keys::Currentweapontools, held);
        load(kWorkshop);
        ASSERT_TRUE(clickNamedButton(*app, "PickAWP"));
        EXPECT_TRUE(drewLabel(*app, "AWP"));
        EXPECT_TRUE(drewLabel(*app, "5000"));
        ASSERT_TRUE(clickNamedButton(*app, "BuyAWP"));
        EXPECT_EQ(tools(), bought ? 0 : 4999);
        EXPECT_EQ(store().HasKey(keys::weapon("AWP")), bought);
        EXPECT_EQ(store().HasKey(keys::AWPUnlock), bought);
        EXPECT_EQ(store().GetInt(keys::weaponPrice("AWP")), 5000) << "every attempt stores the shown price";
        EXPECT_EQ(app->log().contains("buyed"), bought);
        if (bought) {
            EXPECT_EQ(store().GetString(keys::weapon("AWP")), "buyed");
            EXPECT_FALSE(shop()->buyButtons[0]->interactable);
            load(kWorkshop);
            EXPECT_TRUE(drewLabel(*app, "50")) << "0 tools show as 50 at the next start";
        }
    }
}

TEST_F(WorkshopTest, ABoughtWeaponChargesNothingAgain) {
    store().SetInt(keys::Currentweapontools, 5000);
    load(kWorkshop);
    ASSERT_TRUE(clickNamedButton(*app, "PickMK16"));
    ASSERT_TRUE(clickNamedButton(*app, "BuyMK16"));
    EXPECT_EQ(tools(), 3000);
    EXPECT_EQ(store().GetString(keys::weapon("MK16")), "buyed");
    EXPECT_EQ(store().GetInt(keys::MK16Unlock), 1);
    // back() clears the remembered purchase but keeps MK16 selected, so the next call has only the
    // stored "buyed" mark to stop it. Without that check the count would fall by another 2000,
    // from 3000 to 1000.
    shop()->back();
    shop()->buyWeapon();
    EXPECT_EQ(tools(), 3000);
}

TEST_F(WorkshopTest, ThePurchaseStateCarriesOverToTheNextWeaponUntilBack) {
    store().SetInt(keys::Currentweapontools, 9000);
    load(kWorkshop);
    ASSERT_TRUE(clickNamedButton(*app, "PickMK16"));
    ASSERT_TRUE(clickNamedButton(*app, "BuyMK16"));
    ASSERT_EQ(tools(), 7000);
    ASSERT_TRUE(clickNamedButton(*app, "PickSR25"));
    // The purchase of MK16 is still remembered, so this call neither charges for SR25 nor stores
    // it. After back() the same call goes through and takes 3000: 7000 - 3000 = 4000.
    shop()->buyWeapon();
    EXPECT_EQ(tools(), 7000) << "SR25 counts as bought while the state carries over";
    EXPECT_FALSE(store().HasKey(keys::weapon("SR25")));
    shop()->back();
    shop()->buyWeapon();
    EXPECT_EQ(tools(), 4000);
    EXPECT_EQ(store().GetString(keys::weapon("SR25")), "buyed");
}

TEST_F(WorkshopTest, AnUnknownNameSelectsNothingAndKeepsThePrice) {
    load(kWorkshop);
    CanvasScript* cs = app->FindObjectOfType<CanvasScript>();
    cs->OnClickedButton("AWP");
    // The label takes the unknown name, while the index and the price stay those of AWP, picked
    // just before.
    cs->OnClickedButton("GLOCK");
    app->frame(kProfileDt);
    EXPECT_TRUE(drewLabel(*app, "GLOCK"));
    EXPECT_TRUE(drewLabel(*app, "5000"));
    EXPECT_EQ(shop()->index, 0);
}

TEST_F(WorkshopTest, WeaponUnlocksActivateTheObjectsOfEveryUnlockKeyPresent) {
    store().SetInt(keys::SR25Unlock, 0);  // presence counts, not the value
    GameObject& holder = app->createObject("Unlocks");
    auto& u = holder.AddComponent<WeaponUnlocks>();
    std::vector<GameObject*> objects;
    for (int i = 0; i < 4; ++i) {
        // Gives each of the three weapons four objects that start inactive, so one found active
        // after the frame was switched on by the component. Only SR25 has its unlock key in the
        // store.
        for (auto* arr : {&u.unlocks["MK16"], &u.unlocks["AWP"], &u.unlocks["SR25"]}) {
            GameObject& g = app->createObject("w", &holder);
            g.SetActive(false);
            (*arr)[static_cast<std::size_t>(i)] = &g;
        }
    }
    app->frame(kProfileDt);
    for (int i = 0; i < 4; ++i) {
        EXPECT_FALSE(u.unlocks["MK16"][static_cast<std::size_t>(i)]->activeSelf());
        EXPECT_FALSE(u.unlocks["AWP"][static_cast<std::size_t>(i)]->activeSelf());
        EXPECT_TRUE(u.unlocks["SR25"][static_cast<std::size_t>(i)]->activeSelf());
    }
}

}  // namespace
}  // namespace bm::test
