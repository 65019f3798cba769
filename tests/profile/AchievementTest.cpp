/*
 * Checks how achievement counters in the store become cards, and how the JSON list of achievements
 * is read. The card test stores counters before it builds the screen, then runs one frame so that
 * the labels are drawn and can be searched. The list test needs no App and hands the loader its
 * own Log.
 */
#include "platform/core/GameObject.h"
#include "platform/gui/ui/Image.h"
#include "profile/AchievementList.h"
#include "services/StoreKeys.h"
#include "tests/profile/ProfileTestSupport.h"

namespace bm::test {
namespace {

using AchievementTest = ProfileTest;

std::vector<Achievement::achiev> list(std::vector<int> targets) {
    std::vector<Achievement::achiev> out;
    for (std::size_t i = 0; i < targets.size(); ++i)
        out.push_back({"Name" + std::to_string(i), "Description" + std::to_string(i), {}, targets[i]});
    return out;
}

Image* part(GameObject& card, const char* name) { return card.transform().Find(name)->gameObject().GetComponent<Image>(); }

TEST_F(AchievementTest, CardsShowProgressFillAndTheCompletedMark) {
    // Counters 0 and 4 stay unset: their cards must read as 0, and building the screen must create
    // both keys.
    store().SetInt(keys::achievement(1), 3);
    store().SetInt(keys::achievement(2), 12);
    store().SetInt(keys::achievement(3), 10);
    AchievementScreen s = buildAchievementScreen(*app, list({10, 10, 10, 10, 5}));
    app->frame(kProfileDt);
    auto& cards = s.content->children();
    ASSERT_EQ(cards.size(), 5u);
    EXPECT_TRUE(drewLabel(*app, "0 / 10"));
    EXPECT_TRUE(drewLabel(*app, "3 / 10"));
    EXPECT_TRUE(drewLabel(*app, "0 / 5"));
    EXPECT_TRUE(drewLabel(*app, "Name1"));
    EXPECT_TRUE(drewLabel(*app, "Description1"));
    EXPECT_FLOAT_EQ(part(*cards[1], "Fill")->fillAmount, 0.3f);
    EXPECT_FALSE(part(*cards[1], "Completed")->enabled());
    EXPECT_FLOAT_EQ(part(*cards[0], "Fill")->fillAmount, 0.0f);
    // Card 2 is past its target (12 of 10) and card 3 exactly on it. Both count as complete, and
    // the fill stops at 1.
    for (int done : {2, 3}) {
        EXPECT_TRUE(part(*cards[static_cast<std::size_t>(done)], "Completed")->enabled()) << done;
        EXPECT_FLOAT_EQ(part(*cards[static_cast<std::size_t>(done)], "Fill")->fillAmount, 1.0f);
    }
    EXPECT_FALSE(drewLabel(*app, "12 / 10")) << "a completed card has no progress text";
    // The default of -1 tells a stored 0 from a missing key.
    EXPECT_EQ(store().GetInt(keys::achievement(4), -1), 0) << "missing counters are created";
    EXPECT_TRUE(store().HasKey(keys::achievement(0)));
}

TEST(AchievementListData, BadEntriesAreLeftOut) {
    Log log;
    auto some = AchievementList::load(R"({"achievements": [{"name": "A", "target": 0}, {"name": "B", "target": 2}]})", &log);
    ASSERT_EQ(some.size(), 1u);
    EXPECT_EQ(some[0].achievName, "B");
    EXPECT_EQ(some[0].forCompleteCount, 2);
    EXPECT_EQ(log.size(), 1u);
}

}  // namespace
}  // namespace bm::test
