// The reward timers before the game has connected anywhere (the main menu at start): they ask
// the room service for its time over a real UDP connection and wait for the answer, so a clock
// moved forward on this computer brings no reward forward; without a service they go offline.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/kits/LocalRewardTimers.h"
#include "platform/net/EnetTransport.h"
#include "platform/net/view/Network.h"
#include "platform/store/SecureStore.h"
#include "server/EmbeddedServer.h"
#include "services/ServiceClock.h"
#include "tests/fixtures/TestApp.h"
#include "tests/platform/kits/KitsTestSupport.h"

namespace bm {
namespace {

using std::chrono::hours;

WallTime realNow() { return std::chrono::time_point_cast<WallTime::duration>(std::chrono::system_clock::now()); }

struct MenuBeforeTheLobby : ::testing::Test {
    test::TempDir dir;
    test::ManualClock local;  // this computer's clock, which the player sets
    std::unique_ptr<App> app;
    LocalRewardTimers* timers = nullptr;
    ServiceClock* clock = nullptr;

    // Starts the game with its reward timers claimed `claimedAgo` ago in real time and the local
    // clock `localAhead` ahead of the real one; the room service is at `address`.
    void start(const std::string& address, WallTime::duration claimedAgo, WallTime::duration localAhead,
               double answerTimeout = 5.0) {
        *local.now = realNow() + localAhead;
        app = std::make_unique<App>(test::testOptions(dir.path()));
        Kits& k = installKits(*app, test::quietKits(local));
        const std::string stamp = formatIso8601(realNow() - claimedAgo);
        app->secureStore().SetString(LocalRewardTimers::kLastRewardTime, stamp);
        app->secureStore().SetString(LocalRewardTimers::kTimedRewardsTime, stamp);
        Network& net = Network::install(*app, net::EnetTransport::client());
        net.client().settings().serverAddress = address;
        clock = &ServiceClock::install(*app, {"v-test", answerTimeout, 60.0, 0.1});
        timers = k.localRewardTimers();
        ASSERT_TRUE(timers);
    }
    // Runs frames in real time until the question is answered or given up.
    void untilAnswered() {
        for (int i = 0; i < 1000 && clock->waiting(); ++i) {
            app->frame(0.01f);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_FALSE(clock->waiting());
    }
};

std::unique_ptr<server::EmbeddedServer> startServer() {
    std::string error;
    auto s = server::EmbeddedServer::startEnet({}, &error);
    EXPECT_TRUE(s) << error;
    return s;
}

TEST_F(MenuBeforeTheLobby, ALocalClockMovedForwardBringsNoRewardForward) {
    auto server = startServer();
    ASSERT_TRUE(server);
    // Claimed an hour ago; the player moved the clock on by a week (the daily reward would be ready
    // by it, the streak reset, and the timed one too).
    start(server->address(), hours(1), hours(24 * 7));
    if (HasFatalFailure()) return;
    EXPECT_TRUE(clock->waiting());
    EXPECT_FALSE(timers->dailyCanClaim()) << "no claim while the time is being asked for";
    EXPECT_FALSE(timers->claimDailyPrize());
    untilAnswered();
    const double real = std::chrono::duration<double>(realNow().time_since_epoch()).count();
    EXPECT_NEAR(clock->now(), real, 5.0) << "the service's time, not this computer's";
    EXPECT_FALSE(timers->dailyCanClaim());
    EXPECT_FALSE(timers->timedCanClaim());
    EXPECT_FALSE(timers->claimDailyPrize());
    EXPECT_FALSE(timers->claimTimedPrize(0));
    EXPECT_GT(timers->dailyTimeLeft(), hours(22)) << "the wait is counted by the service's clock";

    // The service's time is kept for the run: the question's connection is closed, and it holds
    // after the server is gone.
    server->stop();
    app->frames(3, 0.01f);
    EXPECT_NEAR(clock->now(), real, 5.0);
    EXPECT_FALSE(timers->dailyCanClaim());
}

TEST_F(MenuBeforeTheLobby, ARewardThatIsDueByTheServicesClockIsPaidAndStampedWithIt) {
    auto server = startServer();
    ASSERT_TRUE(server);
    // Claimed 25 hours ago; this computer's clock was set back a day (but not past that claim).
    start(server->address(), hours(25), -hours(23));
    if (HasFatalFailure()) return;
    untilAnswered();
    ASSERT_TRUE(timers->dailyCanClaim());
    ASSERT_TRUE(timers->claimDailyPrize());
    auto stamp = parseIso8601(app->secureStore().GetString(LocalRewardTimers::kLastRewardTime));
    ASSERT_TRUE(stamp);
    EXPECT_LT(std::chrono::abs(*stamp - realNow()), std::chrono::seconds(5));
}

TEST_F(MenuBeforeTheLobby, WithoutAnAnsweringServiceTheGameIsOfflineAfterTheWait) {
    // A port nobody listens on: the question goes unanswered.
    std::string address;
    {
        auto gone = startServer();
        ASSERT_TRUE(gone);
        address = gone->address();
    }
    start(address, hours(1), hours(24 * 7), 0.3);
    if (HasFatalFailure()) return;
    EXPECT_FALSE(timers->dailyCanClaim());
    untilAnswered();
    EXPECT_EQ(clock->now(), 0.0);
    // Offline the local clock counts, as long as it has not gone back past the last claim.
    EXPECT_TRUE(timers->dailyCanClaim());
    EXPECT_TRUE(timers->claimDailyPrize());
}

}  // namespace
}  // namespace bm
