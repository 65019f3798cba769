/*
 * Pins down how a player's money and weapon tools are rounded, stored and shown. The money tests
 * call Money's functions directly, while most tool tests store a count, load the tools scene and
 * compare the drawn label with the store. Label and store can differ: a stored 0 is shown as 50,
 * and Add5WeaponTools changes only the count in memory. The last tests cover the menu helpers,
 * whose highest level is kept in the separate plain store, and the reset that clears both stores.
 */
#include <cmath>
#include <limits>

#include "platform/core/GameObject.h"
#include "platform/gui/ui/Text.h"
#include "platform/store/PlainStore.h"
#include "profile/WeaponToolsCounter.h"
#include "profile/MenuHelpers.h"
#include "profile/Money.h"
#include "profile/PendingBonuses.h"
#include "services/StoreKeys.h"
#include "profile/ToolsAdReward.h"
#include "tests/profile/ProfileTestSupport.h"

namespace bm::test {
namespace {

// Scene number given to load(); this scene holds the tools counter, the ad reward and the Back and
// WatchAds buttons.
constexpr int kToolsScene = 40;

TEST(MoneyFormat, TwoDecimalsAndTheDollarSuffix) {
    struct Case {
        float value;
        const char* shown;
    };
    // 0.125 is exact in binary, so it is a true tie between 0.12 and 0.13 and shows that ties
    // round up. -0.001 rounds to zero and must not keep its minus sign.
    for (Case c : {Case{1.0f, "1.00 $"}, Case{0.0f, "0.00 $"}, Case{0.125f, "0.13 $"}, Case{2.5f, "2.50 $"},
                   Case{9.99f, "9.99 $"}, Case{1234.5f, "1234.50 $"}, Case{-0.001f, "0.00 $"}})
        EXPECT_EQ(Money::format(c.value), c.shown) << c.value;
}

using MoneyCents = ProfileTest;

// Money changes in whole cents: no drift over many rewards, no purchase the balance does not
// cover, and nothing that is not a finite number counts as money.
TEST_F(MoneyCents, CreditsAndDebitsKeepWholeCents) {
    // The balance starts at 100 cents and gains 5000 times 20 cents, which makes 100100. Since 0.2
    // has no exact float form, adding plain floats would let the error pile up.
    store().SetFloat(keys::Balance2, 1.0f);
    for (int i = 0; i < 5000; ++i) Money::credit(store(), 0.2f);
    EXPECT_EQ(Money::toCents(store().GetFloat(keys::Balance2)), 100100);
    EXPECT_EQ(Money::format(store().GetFloat(keys::Balance2)), "1001.00 $");

    struct Case {
        float balance;
        float price;
        bool paid;
        const char* left;
    };
    // Balance and price are compared after rounding to cents: 0.495 counts as 50 cents and covers
    // a price of 0.5, while 0.494 counts as 49 and does not. A negative or NaN price is refused
    // and leaves the balance as it was, so a debit cannot add money.
    for (Case c : {Case{0.495f, 0.5f, true, "0.00 $"}, Case{0.494f, 0.5f, false, "0.49 $"}, Case{0.5f, 0.5f, true, "0.00 $"}, Case{0.3f, 0.1f, true, "0.20 $"},
                   Case{2.0f, -1.0f, false, "2.00 $"}, Case{2.0f, std::nanf(""), false, "2.00 $"}}) {
        store().SetFloat(keys::Balance2, c.balance);
        EXPECT_EQ(Money::debit(store(), c.price), c.paid) << c.balance << " for " << c.price;
        EXPECT_EQ(Money::format(Money::balance(store())), c.left) << c.balance << " for " << c.price;
    }
    // An edited balance that is not a number reads as no money.
    store().SetFloat(keys::Balance2, std::numeric_limits<float>::infinity());
    EXPECT_EQ(Money::balance(store()), 0.0f);
    EXPECT_FALSE(Money::debit(store(), 0.5f));
}

using WalletTest = ProfileTest;

TEST_F(WalletTest, FreshProfileShows50WhileTheStoreHolds0AndBackStores50) {
    load(kToolsScene);
    EXPECT_TRUE(drewLabel(*app, "50"));
    // The default of -1 tells a key that is absent from one that was created with the value 0.
    EXPECT_EQ(store().GetInt(keys::Currentweapontools, -1), 0) << "created as 0, the 50 is not stored yet";
    ASSERT_TRUE(clickNamedButton(*app, "Back"));
    EXPECT_TRUE(app->log().contains("Reklam gosterildi "));
    EXPECT_EQ(app->sceneBuildIndex(), 0);
    restart();
    EXPECT_EQ(store().GetInt(keys::Currentweapontools), 50) << "stored and flushed on the way back";
}

// A stored 0 is treated like a new profile and shown as 50, but loading the scene does not write
// that 50 back. Other counts, from 1 up to 5000, are shown as stored.
TEST_F(WalletTest, StartKeepsWhatIsStoredExceptZero) {
    struct Case {
        int stored;
        int shown;
    };
    for (Case c : {Case{0, 50}, Case{1, 1}, Case{49, 49}, Case{5000, 5000}}) {
        fresh();
        store().SetInt(keys::Currentweapontools, c.stored);
        load(kToolsScene);
        EXPECT_TRUE(drewLabel(*app, std::to_string(c.shown))) << c.stored;
        EXPECT_EQ(store().GetInt(keys::Currentweapontools), c.stored);
    }
}

TEST_F(WalletTest, ThreeKillsPayFiveToolsOnceAndStoreAtOnce) {
    store().SetInt(keys::Currentweapontools, 10);
    // The bonus is a flag and not a counter, so three kills before the scene loads still pay 5
    // once: 10 + 5 = 15, not 25. Loading the scene pays it and clears the flag, which is why the
    // second load adds nothing.
    for (int kill = 0; kill < 3; ++kill) pendingBonuses(*app).tools5 = true;
    load(kToolsScene);
    EXPECT_TRUE(drewLabel(*app, "15"));
    EXPECT_EQ(store().GetInt(keys::Currentweapontools), 15);
    EXPECT_FALSE(pendingBonuses(*app).tools5);
    load(kToolsScene);
    EXPECT_TRUE(drewLabel(*app, "15")) << "paid once";
}

TEST_F(WalletTest, ChangeMoneyShowsAndStoresAndCanBuyComparesWithThePrice) {
    store().SetInt(keys::Currentweapontools, 100);
    load(kToolsScene);
    WeaponToolsCounter* m = app->FindObjectOfType<WeaponToolsCounter>();
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(m->canBuy(100));
    EXPECT_FALSE(m->canBuy(101));
    // changeTools updates the count and the store together, but the label is only checked after a
    // frame has run. canBuy above includes the exact price: 100 tools buy at 100, not at 101.
    m->changeTools(-30);
    app->frame(kProfileDt);
    EXPECT_TRUE(drewLabel(*app, "70"));
    EXPECT_EQ(store().GetInt(keys::Currentweapontools), 70);
    m->Add5WeaponTools();
    EXPECT_EQ(store().GetInt(keys::Currentweapontools), 70) << "in memory only";
    EXPECT_EQ(m->weaponTools, 75);
}

TEST_F(WalletTest, WatchAdsPaysNothingWithoutAnAdvertisementAndSaysSo) {
    store().SetInt(keys::Currentweapontools, 10);
    load(kToolsScene);
    ASSERT_TRUE(clickNamedButton(*app, "WatchAds"));
    EXPECT_EQ(store().GetInt(keys::Currentweapontools), 10);
    EXPECT_TRUE(drewLabel(*app, ToolsAdReward::kNoVideoText));
    // Ten seconds at 60 frames each, plus one frame so that the check falls after the time limit
    // and not on it.
    app->frames(10 * 60 + 1, kProfileDt);
    EXPECT_FALSE(drewLabel(*app, ToolsAdReward::kNoVideoText)) << "hidden after 10 s";
    // The payout of a completed advertisement: 50 to 99, shown and stored at once.
    ToolsAdReward* w = app->FindObjectOfType<ToolsAdReward>();
    ASSERT_NE(w, nullptr);
    w->videoFinished();
    app->frame(kProfileDt);
    // The payout is not a fixed number, so it is worked out from the store: a new count of 73
    // would mean 63 were paid. The label must then name that same amount.
    const int paid = store().GetInt(keys::Currentweapontools) - 10;
    EXPECT_GE(paid, 50);
    EXPECT_LE(paid, 99);
    EXPECT_TRUE(drewLabel(*app, "You have gained " + std::to_string(paid) + " weapon tools!"));
}

TEST_F(WalletTest, MenuHelpersStageKeysAndChildren) {
    EXPECT_EQ(MenuHelpers::getMaxLevel(*app), 1);
    // setMaxLevel only ever raises the level and returns whether it did. With nothing stored the
    // level reads 1, so setting 1 is no gain and must not create the key; 3 is refused over a
    // stored 5 and accepted over a stored 1.
    EXPECT_FALSE(MenuHelpers::setMaxLevel(*app, 1)) << "nothing stored reads 1";
    EXPECT_FALSE(app->plainStore().HasKey(keys::MaxLevel));
    app->plainStore().SetInt(keys::MaxLevel, 5);
    EXPECT_FALSE(MenuHelpers::setMaxLevel(*app, 3));
    EXPECT_EQ(MenuHelpers::getMaxLevel(*app), 5);
    app->plainStore().SetInt(keys::MaxLevel, 1);
    EXPECT_TRUE(MenuHelpers::setMaxLevel(*app, 3));
    EXPECT_EQ(MenuHelpers::getMaxLevel(*app), 3);
    EXPECT_EQ(MenuHelpers::getStartRound(*app), 1);
    EXPECT_EQ(MenuHelpers::getStartSpawnerIndex(*app), 0);
    MenuHelpers::setStartRound(*app, 4);
    MenuHelpers::setStartSpawnerIndex(*app, 2);
    EXPECT_EQ(MenuHelpers::getStartRound(*app), 4);
    EXPECT_EQ(MenuHelpers::getStartSpawnerIndex(*app), 2);
    EXPECT_FALSE(MenuHelpers::isMobile());

    GameObject& parent = app->createObject("Parent");
    MenuHelpers::setChildrenActive(parent, false);
    EXPECT_TRUE(parent.activeSelf()) << "an object without children is left alone";
    GameObject& a = app->createObject("A", &parent);
    GameObject& b = app->createObject("B", &parent);
    MenuHelpers::setChildrenActive(parent, false);
    EXPECT_FALSE(a.activeSelf());
    EXPECT_FALSE(b.activeSelf());
    EXPECT_TRUE(parent.activeSelf());
}

TEST_F(WalletTest, ResetAllErasesBothStores) {
    store().SetFloat(keys::Balance2, 3.0f);
    app->plainStore().SetInt(keys::CONTROLS, 1);
    load(kToolsScene);
    app->FindObjectOfType<WeaponToolsCounter>()->resetAll();
    EXPECT_FALSE(store().HasKey(keys::Balance2));
    EXPECT_FALSE(app->plainStore().HasKey(keys::CONTROLS));
}

}  // namespace
}  // namespace bm::test
