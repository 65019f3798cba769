/*
 * Checks how stored experience and pending bonuses turn into a level, a bar and saved values when
 * the experience scene loads. The level is stored as an int and both experience values as text,
 * which is parsed at the load and written back. A load adds the pending bonuses first, then levels
 * up, and clears the flags, so tests set the store and the flags before it.
 */
#include "platform/gui/ui/Slider.h"
#include "profile/LevelSystem.h"
#include "profile/PendingBonuses.h"
#include "services/StoreKeys.h"
#include "tests/profile/ProfileTestSupport.h"

namespace bm::test {
namespace {

constexpr int kExperience = 41;

using LevelTest = ProfileTest;

TEST_F(LevelTest, LevelsFromStoredExperienceAndPendingBonuses) {
    struct Case {
        const char* what;
        int level;
        const char* current;  // nullptr: nothing saved
        const char* max;
        bool exp100, exp5;
        int wantLevel;
        const char* wantText;
        float wantBar;
    };
    // Each level-up takes the old maximum off the experience and doubles the maximum. In the
    // second row 150 + 100 = 250, less 200 leaves 50 of 400, a bar of 0.125. In the last row 1000
    // - 200 - 400 = 400 of 800, two levels up.
    for (Case c : {Case{"fresh", 1, nullptr, nullptr, false, false, 1, "0 / 200", 0.0f},
                   Case{"round end over the bar", 1, "150", "200", true, false, 2, "50 / 400", 0.125f},
                   Case{"both bonuses", 1, "0", "200", true, true, 1, "105 / 200", 0.525f},
                   Case{"two level-ups", 1, "1000", "200", false, false, 3, "400 / 800", 0.5f}}) {
        fresh();
        if (c.current) {
            store().SetInt(keys::Level, c.level);
            store().SetString(keys::CurrentXp, c.current);
            store().SetString(keys::MaxXp, c.max);
        }
        pendingBonuses(*app).exp100 = c.exp100;
        pendingBonuses(*app).exp5 = c.exp5;
        load(kExperience);
        EXPECT_TRUE(drewLabel(*app, "Level " + std::to_string(c.wantLevel))) << c.what;
        EXPECT_TRUE(drewLabel(*app, c.wantText)) << c.what;
        EXPECT_FLOAT_EQ(app->FindObjectOfType<LevelSystem>()->xpBar->value(), c.wantBar) << c.what;
        EXPECT_EQ(store().GetInt(keys::Level), c.wantLevel) << c.what;
        EXPECT_TRUE(store().HasKey(keys::CurrentXp));
        EXPECT_TRUE(store().HasKey(keys::MaxXp));
        EXPECT_FALSE(pendingBonuses(*app).exp100);
        EXPECT_FALSE(pendingBonuses(*app).exp5);
    }
}

TEST_F(LevelTest, LogLinesOfAFreshStartAndALevelUp) {
    load(kExperience);
    EXPECT_TRUE(app->log().contains("`We couldn`t find any save game!"));
    EXPECT_TRUE(app->log().contains("We couldn`t find any save file! So we choose to save the files!"));
    EXPECT_TRUE(app->log().contains("You don\u00b4t have enough exp to level up sadly :("));
    // Clearing the log makes sure that the lines checked below come from the second load.
    app->log().clear();
    store().SetString(keys::CurrentXp, "250");
    load(kExperience);
    EXPECT_TRUE(app->log().contains("YES! We found the save file so we loaded all the infomation!"));
    EXPECT_TRUE(app->log().contains("You level up! You`re now level 2!"));
    EXPECT_TRUE(app->log().contains("You have 50 exp left!"));
    EXPECT_TRUE(app->log().contains("Done! We found your old saves so we saved your new infomation!"));
    EXPECT_EQ(store().GetString(keys::CurrentXp), "50");
    EXPECT_EQ(store().GetString(keys::MaxXp), "400");
}

TEST_F(LevelTest, ABonusRaisedManyTimesPaysOnce) {
    // The bonus is a flag and not a count, so raising it four times pays 5 once, and the second
    // load finds it cleared.
    for (int i = 0; i < 4; ++i) pendingBonuses(*app).exp5 = true;
    load(kExperience);
    load(kExperience);
    EXPECT_EQ(store().GetString(keys::CurrentXp), "5");
}

TEST_F(LevelTest, AStoredTextThatIsNotANumberKeepsTheValuesInMemory) {
    // The level is read, but "lots" is no number and a maximum of "0" is not accepted, so the
    // starting values 0 and 200 stay.
    store().SetInt(keys::Level, 4);
    store().SetString(keys::CurrentXp, "lots");
    store().SetString(keys::MaxXp, "0");
    load(kExperience);
    EXPECT_TRUE(drewLabel(*app, "Level 4"));
    EXPECT_TRUE(drewLabel(*app, "0 / 200"));
    EXPECT_TRUE(app->log().contains("the stored CurrentXp is not a number"));
}

TEST(LevelText, DoublesReadBackTheSame) {
    // The comparison is exact, so the text needs enough digits for values such as 1.0 / 3.0 and
    // must cope with one as large as 1e21.
    for (double v : {0.0, 5.0, 105.0, 0.1, 1.0 / 3.0, 1e21, 409600.0}) {
        auto back = LevelSystem::parse(LevelSystem::toText(v));
        ASSERT_TRUE(back) << v;
        EXPECT_EQ(*back, v);
    }
    EXPECT_EQ(LevelSystem::toText(105.0), "105");
    EXPECT_FALSE(LevelSystem::parse(""));
    // Text after a valid number makes the whole string invalid.
    EXPECT_FALSE(LevelSystem::parse("12abc"));
}

}  // namespace
}  // namespace bm::test
