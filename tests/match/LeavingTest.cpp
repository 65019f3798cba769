// Leaving the room and losing the server both return to the lobby scene.
#include <gtest/gtest.h>

#include "match/RoomMultiplayerMenu.h"
#include "match/KillFeed.h"
#include "platform/gui/Gui.h"
#include "tests/fixtures/match/MatchWorld.h"

namespace bm {
namespace {

using namespace match;
using test::MatchClient;
using test::MatchWorld;

// Checks two ways out of a match: a player leaves by choice, or the server goes away. Both must
// end in the lobby scene, recognised by its marker object, with its load logged a single time. The
// scene change takes more than one frame, so each stage is awaited with runUntil, and state
// belonging to the match is checked before the lobby replaces it.
TEST(Leaving, LeavingTheRoomShowsTheRewardedAdAndLoadsTheLobby) {
    MatchWorld w;
    MatchClient& a = w.add("Alice");
    MatchClient& b = w.add("Bob");
    w.enter(a, kModeTeamDeathmatch, 600);
    w.enter(b, kModeTeamDeathmatch);
    b.rmm()->TeamBlueSelect();
    ASSERT_TRUE(w.waitForCopies());
    auto* hub = a.app.FindObjectOfType<test::CountingAdHub>();
    ASSERT_TRUE(hub);
    // Unlike the raw pointer, the Ref turns false when the hub is destroyed, which the check near
    // the end relies on.
    Ref<test::CountingAdHub> hubRef(hub);
    auto* leaverHub = b.app.FindObjectOfType<test::CountingAdHub>();
    ASSERT_TRUE(leaverHub);

    b.rmm()->LeaveRoom();
    ASSERT_TRUE(w.runUntil([&] { return b.app.log().contains("Reklam gosterildi "); }, 2));
    EXPECT_EQ(leaverHub->unaskedCalls, 1) << "leaving offers the hub an unasked advertisement";
    EXPECT_GE(leaverHub->unaskedMatchSeconds, 0.0);
    EXPECT_LT(leaverHub->unaskedMatchSeconds, 60.0) << "with the match's short time, which the cap refuses";
    EXPECT_EQ(b.rmm()->fadeDir, 1);
    EXPECT_FALSE(b.client().isMessageQueueRunning()) << "held until the lobby resumes it";
    w.steps(2);
    EXPECT_TRUE(b.app.gui().drawList().find(DrawKind::Label, "Loading..."));
    ASSERT_TRUE(w.runUntil([&] { return b.app.Find(test::kLobbyMarker) != nullptr; }, 3));
    // The marker may be there before the message is logged, so the message gets its own wait
    // before it is counted.
    ASSERT_TRUE(w.runUntil([&] { return b.app.log().contains("Loading complete"); }, 1));
    EXPECT_EQ(b.app.log().count("Loading complete"), 1u);
    EXPECT_EQ(b.app.FindObjectOfType<RoomMultiplayerMenu>(), nullptr);

    // The master client announces the departure on every client that stays.
    bool announced = w.runUntil([&] {
        for (auto& line : a.feed()->lines)
            if (line.killer == "Bob" && line.middleText == "left") return true;
        return false;
    }, 2);
    // The departure line cannot be demanded when scene view calls are refused, so either result
    // passes here. The remaining checks still run, and the test is marked as skipped only at its
    // end.
    bool refused = test::sceneViewCallsRefused(a);
    EXPECT_TRUE(announced || refused);
    EXPECT_EQ(hub->unaskedCalls, 0) << "only the leaver's hub is asked";

    a.rmm()->LeaveRoom();
    ASSERT_TRUE(w.runUntil([&] { return a.app.Find(test::kLobbyMarker) != nullptr; }, 4));
    // From here on the raw hub pointer must not be used.
    EXPECT_FALSE(hubRef) << "the old scene's hub went with it";
    EXPECT_TRUE(a.app.log().contains("Reklam gosterildi "));
    if (refused) GTEST_SKIP() << test::kSceneViewsRefused;
}

TEST(Leaving, LosingTheServerLoadsTheLobbyOnce) {
    MatchWorld w;
    MatchClient& a = w.add("Alice");
    w.enter(a, kModeDeathmatch, 600);
    a.rmm()->JoinButton();
    w.steps(3);
    w.stopServer();
    ASSERT_TRUE(w.runUntil([&] { return a.app.log().contains("Disconnected from Photon"); }, 3));
    // Read while the match scene and its room menu still exist, before the wait for the lobby.
    EXPECT_FALSE(a.rmm()->isPaused);
    EXPECT_TRUE(a.app.Find("RoomCamera")) << "the overview camera is back";
    ASSERT_TRUE(w.runUntil([&] { return a.app.Find(test::kLobbyMarker) != nullptr; }, 3));
    // Gives a second load time to show itself; counting as soon as the marker appears could miss
    // it.
    w.runFor(2);
    EXPECT_EQ(a.app.log().count("Loading complete"), 1u);
}

}  // namespace
}  // namespace bm
