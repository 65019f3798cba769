#include "platform/core/GameObject.h"
#include "platform/gui/ui/Button.h"
#include "platform/gui/ui/Text.h"
#include "platform/kits/Kits.h"
#include "profile/EventDeneme.h"
#include "profile/EventManager.h"
#include "profile/IAP_Rewarded.h"
#include "profile/ProfileKeys.h"
#include "services/ReklamTamEkran.h"
#include "tests/platform/kits/KitsTestSupport.h"
#include "tests/profile/ProfileTestSupport.h"

namespace bm::test {
namespace {

struct RewardsTest : ProfileTest {
    ManualClock clock;
    Kits* k = nullptr;
    void SetUp() override {
        ProfileTest::SetUp();
        k = &installKits(*app, quietKits(clock));
    }
};

TEST_F(RewardsTest, IapRewardedPaysOnlyForACompletedVideoAndSaysWhatWasWon) {
    store().SetFloat(keys::Balance2, 1.5f);
    GameObject& everyplay = app->createObject(IAP_Rewarded::kEveryplayName);
    GameObject& screen = app->createObject("Offer");
    GameObject& panel = app->createObject("AdPanel", &screen);
    Text& said = app->createObject("Said", &screen).AddComponent<Text>();
    auto& iap = screen.AddComponent<IAP_Rewarded>();
    iap.AdPanel = &panel;
    iap.message = &said;
    std::vector<std::string> sounds;
    iap.playSound = [&](const std::string& s) { sounds.push_back(s); };
    IAP_Rewarded::checkBalance(*app) = true;
    app->frame(kProfileDt);
    EXPECT_FALSE(everyplay.activeSelf());
    EXPECT_FALSE(panel.activeSelf());
    EXPECT_FALSE(IAP_Rewarded::checkBalance(*app)) << "cleared at start";
    iap.GetMoney();
    EXPECT_TRUE(panel.activeSelf());
    EXPECT_EQ(sounds, std::vector<std::string>{"Info"});
    // No advertisement (no hub here): nothing is paid, and the player is told.
    iap.ShowRewardedAd();
    EXPECT_FLOAT_EQ(store().GetFloat(keys::Balance2), 1.5f);
    EXPECT_EQ(said.text, IAP_Rewarded::kNoVideoText);
    EXPECT_TRUE(said.gameObject().activeSelf());
    // The completion of an advertisement: 0.2, the refresh flag and the message naming the prize.
    iap.GetMoney();
    iap.videofinished();
    EXPECT_FLOAT_EQ(store().GetFloat(keys::Balance2), 1.7f);
    EXPECT_TRUE(IAP_Rewarded::checkBalance(*app));
    EXPECT_FALSE(panel.activeSelf());
    EXPECT_EQ(said.text, IAP_Rewarded::kWonText);
    app->frames(static_cast<int>((IAP_Rewarded::kMessageSeconds + 0.5) / kProfileDt), kProfileDt);
    EXPECT_FALSE(said.gameObject().activeSelf());
    // After the screen is gone a completed advertisement still pays, without a panel.
    app->Destroy(screen);
    app->frame(kProfileDt);
    IAP_Rewarded::payout(*app);
    EXPECT_NEAR(store().GetFloat(keys::Balance2), 1.9f, 1e-6);
}

TEST_F(RewardsTest, EventDenemeLogsTheClaimAndFlushesButPaysNothing) {
    store().SetFloat(keys::Balance2, 1.0f);
    GameObject& g = app->createObject("Events");
    g.AddComponent<EventDeneme>();
    app->frame(kProfileDt);
    app->log().clear();
    ASSERT_TRUE(k->rewardTimers().claimTimedPrize(4));  // "Money", 1
    app->frame(kProfileDt);
    auto lines = logTexts(*app);
    auto at = std::find(lines.begin(), lines.end(), "Money");
    ASSERT_NE(at, lines.end());
    ASSERT_NE(at + 1, lines.end());
    EXPECT_EQ(*(at + 1), "1");
    EXPECT_FLOAT_EQ(store().GetFloat(keys::Balance2), 1.0f);
    g.SetActive(false);
    EXPECT_EQ(k->rewardTimers().onTimedClaimPrize.subscriberCount(), 0u) << "unsubscribed while disabled";
}

TEST_F(RewardsTest, EventManagerShowsTheTimerAndClaimsTheOnlyTimedRewardOnLeaving) {
    k->localRewardTimers()->options().timedRewards = {{"Key", 1, {}}};
    std::vector<std::string> leaves;
    struct Room : Component {
        std::vector<std::string>* out = nullptr;
        void Awake() override { on("LeaveRoom", &Room::LeaveRoom); }
        void LeaveRoom() { out->push_back("left"); }
    };
    GameObject& room = app->createObject("Room");
    room.setTag(EventManager::kRoomTag);
    room.AddComponent<Room>().out = &leaves;
    GameObject& g = app->createObject("RewardPanel");
    GameObject& info = app->createObject("Info", &g);
    GameObject& timed = app->createObject("Timed", &g);
    auto& em = g.AddComponent<EventManager>();
    em.textInfo = &info.AddComponent<Text>();
    em.EventTimed = &timed;
    em.buttonClaim = &info.AddComponent<Button>();
    app->frame(kProfileDt);
    app->frame(kProfileDt);
    EXPECT_EQ(em.textInfo->text, "Reward Ready!");
    em.buttonClaim->Press();
    EXPECT_EQ(leaves, std::vector<std::string>{"left"});
    EXPECT_FALSE(timed.activeSelf());
    EXPECT_FALSE(em.rewardagain);
    EXPECT_FALSE(k->rewardTimers().timedCanClaim()) << "claimed";
    app->frame(kProfileDt);
    EXPECT_EQ(em.textInfo->text, "04:00:00");
    em.EventCanvasTruee();
    EXPECT_EQ(leaves.size(), 2u) << "with no reward ready the panel leaves the room";
    EXPECT_EQ(EventManager::formatTimeLeft(3 * 3600 + 5 * 60 + 9), "03:05:09");
}

}  // namespace
}  // namespace bm::test
