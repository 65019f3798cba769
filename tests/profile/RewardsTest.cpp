#include "platform/core/GameObject.h"
#include "platform/gui/ui/Button.h"
#include "platform/gui/ui/Text.h"
#include "platform/kits/Kits.h"
#include "profile/TimedClaimLog.h"
#include "profile/EventManager.h"
#include "profile/MoneyAdOffer.h"
#include "services/StoreKeys.h"
#include "services/ServiceHub.h"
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

TEST_F(RewardsTest, MoneyAdOfferPaysOnlyForACompletedVideoAndSaysWhatWasWon) {
    store().SetFloat(keys::Balance2, 1.5f);
    GameObject& everyplay = app->createObject(MoneyAdOffer::kEveryplayName);
    GameObject& screen = app->createObject("Offer");
    GameObject& panel = app->createObject("AdPanel", &screen);
    Text& said = app->createObject("Said", &screen).AddComponent<Text>();
    auto& iap = screen.AddComponent<MoneyAdOffer>();
    iap.AdPanel = &panel;
    iap.message = &said;
    std::vector<std::string> sounds;
    iap.playSound = [&](const std::string& s) { sounds.push_back(s); };
    MoneyAdOffer::checkBalance(*app) = true;
    app->frame(kProfileDt);
    EXPECT_FALSE(everyplay.activeSelf());
    EXPECT_FALSE(panel.activeSelf());
    EXPECT_FALSE(MoneyAdOffer::checkBalance(*app)) << "cleared at start";
    iap.GetMoney();
    EXPECT_TRUE(panel.activeSelf());
    EXPECT_EQ(sounds, std::vector<std::string>{"Info"});
    // No advertisement (no hub here): nothing is paid, and the player is told.
    iap.ShowRewardedAd();
    EXPECT_FLOAT_EQ(store().GetFloat(keys::Balance2), 1.5f);
    EXPECT_EQ(said.text, MoneyAdOffer::kNoVideoText);
    EXPECT_TRUE(said.gameObject().activeSelf());
    // The completion of an advertisement: 0.2, the refresh flag and the message naming the prize.
    iap.GetMoney();
    iap.videoFinished();
    EXPECT_FLOAT_EQ(store().GetFloat(keys::Balance2), 1.7f);
    EXPECT_TRUE(MoneyAdOffer::checkBalance(*app));
    EXPECT_FALSE(panel.activeSelf());
    EXPECT_EQ(said.text, MoneyAdOffer::kWonText);
    app->frames(static_cast<int>((MoneyAdOffer::kMessageSeconds + 0.5) / kProfileDt), kProfileDt);
    EXPECT_FALSE(said.gameObject().activeSelf());
    // After the screen is gone a completed advertisement still pays, without a panel.
    app->Destroy(screen);
    app->frame(kProfileDt);
    MoneyAdOffer::payout(*app);
    EXPECT_NEAR(store().GetFloat(keys::Balance2), 1.9f, 1e-6);
}

TEST_F(RewardsTest, TimedClaimLogLogsTheClaimAndFlushesButPaysNothing) {
    store().SetFloat(keys::Balance2, 1.0f);
    GameObject& g = app->createObject("Events");
    g.AddComponent<TimedClaimLog>();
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

// The match reward panel claims and pays the reward it names, once its advertisement has been
// watched, with the game's eight timed rewards; it never leaves the room, and it is hidden (with
// the button that opens it) while no reward is ready.
TEST_F(RewardsTest, EventManagerClaimsWhatItShowsAndNeverLeavesTheRoom) {
    ASSERT_EQ(k->rewardTimers().timedRewards().size(), 8u);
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
    GameObject& open = app->createObject("Open", &g);
    auto& em = g.AddComponent<EventManager>();
    em.textInfo = &info.AddComponent<Text>();
    em.EventTimed = &timed;
    em.buttonClaim = &info.AddComponent<Button>();
    em.openButton = &open;
    timed.SetActive(false);
    store().SetInt(keys::key(0), 5);
    app->frame(kProfileDt);
    app->frame(kProfileDt);
    EXPECT_EQ(em.textInfo->text, "Reward Ready! 1 key");
    EXPECT_TRUE(open.activeSelf());
    em.EventCanvasTruee();
    EXPECT_TRUE(timed.activeSelf());
    // No advertisement (no hub): nothing is claimed and the room is kept.
    em.buttonClaim->Press();
    EXPECT_EQ(em.textInfo->text, EventManager::kNoVideoText);
    EXPECT_TRUE(k->rewardTimers().timedCanClaim());
    // The advertisement watched: the key is claimed and paid here, in the room.
    em.ClaimReward(EventManager::kShownReward);
    EXPECT_EQ(store().GetInt(keys::key(0)), 6);
    EXPECT_EQ(em.textInfo->text, "You won 1 key");
    EXPECT_FALSE(timed.activeSelf());
    EXPECT_FALSE(k->rewardTimers().timedCanClaim()) << "claimed";
    em.ClaimReward(EventManager::kShownReward);
    EXPECT_EQ(store().GetInt(keys::key(0)), 6) << "once";
    app->frame(kProfileDt);
    EXPECT_EQ(em.textInfo->text, "04:00:00");
    EXPECT_FALSE(open.activeSelf()) << "nothing to claim: the button is hidden";
    em.EventCanvasTruee();
    EXPECT_FALSE(timed.activeSelf());
    EXPECT_TRUE(leaves.empty()) << "the panel never leaves the room";
    EXPECT_EQ(EventManager::formatTimeLeft(3 * 3600 + 5 * 60 + 9), "03:05:09");
}

}  // namespace
}  // namespace bm::test
