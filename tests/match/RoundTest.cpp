// Rounds across several clients: the shared clock, the round end and its result line, the restart,
// spawn pools, the ping publication and the round settings a room may not have yet.
#include <gtest/gtest.h>

#include <set>

#include "match/MatchValues.h"
#include "match/RoomMultiplayerMenu.h"
#include "profile/PendingBonuses.h"
#include "platform/gui/Gui.h"
#include "tests/fixtures/match/MatchWorld.h"

namespace bm {
namespace {

using namespace match;
using test::MatchClient;
using test::MatchWorld;

// Runs several clients in one simulated world and checks that they agree about the round. A
// typical test adds clients, enters them into a room with a mode, steps the world and then
// compares the fields of each client's RoomMultiplayerMenu. What the clients share, such as the
// start time and the team scores, travels as room properties, so setRoom can set a score through
// any client without a kill being played. Only the first client passes a round duration; the
// others read it from the room.
void setRoom(MatchClient& c, const char* key, Value v) { c.client().setRoomProperties({{key, std::move(v)}}); }

TEST(RoundClock, ALateJoinerReadsTheSameStartAndShowsTheTimeLeft) {
    MatchWorld w;
    MatchClient& a = w.add("Alice");
    w.enter(a, kModeTeamDeathmatch, 600);
    float start = a.rmm()->referenceTime;
    // Coarse steps of 0.1 s cover the 100 s in about 1000 steps, which leaves 500 of the 600
    // seconds for Bob to find.
    w.runFor(100, 0.1f);

    MatchClient& b = w.add("Bob");
    w.enter(b, kModeTeamDeathmatch);
    w.steps(2);
    RoomMultiplayerMenu* late = b.rmm();
    ASSERT_TRUE(late->roundKnown());
    EXPECT_EQ(late->referenceTime, start);
    EXPECT_EQ(late->roundDuration, 600);
    // Joining took less than a second: 500 seconds left, shown as 08:20.
    EXPECT_LE(late->currentRoundTime, 500.0f);
    EXPECT_GT(late->currentRoundTime, 499.0f);
    // 500 is 8 * 60 + 20. A value between 499 and 500 must be rounded up to a whole second to read
    // 08:20; cutting the fraction off would give 08:19.
    EXPECT_EQ(RoomMultiplayerMenu::clockText(late->currentRoundTime), "08:20");
    EXPECT_NEAR(late->currentRoundTime, a.rmm()->currentRoundTime, 0.1) << "within the clock synchronisation's error";
}

// One round end: the scores written to the room before the time runs out and the line that follows
// from them. A deathmatch takes its winner from the players' kills, so its row leaves both scores
// at 0.
struct ResultCase {
    const char* mode;
    int team1, team2;
    const char* expected;  // "%s" is the leading player's name
};

class RoundResult : public ::testing::TestWithParam<ResultCase> {};

TEST_P(RoundResult, EndsOnEveryClientInTheSameStepWithTheResultLine) {
    const ResultCase& rc = GetParam();
    MatchWorld w;
    MatchClient& a = w.add("Alice");
    MatchClient& b = w.add("Bob");
    MatchClient& spectator = w.add("Sam");
    w.enter(a, rc.mode, 5);
    w.enter(b, rc.mode);
    w.enter(spectator, rc.mode);
    // The conversion to std::string compares characters and not pointers. Sam makes no choice in
    // either branch, which leaves him a spectator for the whole round.
    if (std::string(rc.mode) == kModeTeamDeathmatch) {
        a.rmm()->TeamBlueSelect();
        b.rmm()->TeamRedSelect();
    } else {
        a.rmm()->JoinButton();
        b.rmm()->JoinButton();
        // Bob leads the deathmatch.
        b.client().setPlayerProperties(b.client().localPlayer(), {{kPropKills, Value{std::int32_t{4}}}});
    }
    w.steps(5);
    setRoom(a, kRoomTeam1Score, Value{std::int32_t{rc.team1}});
    setRoom(a, kRoomTeam2Score, Value{std::int32_t{rc.team2}});

    std::vector<MatchClient*> all{&a, &b, &spectator};
    bool ended = false;
    // The loop looks after every single step, where runUntil would only show that all three ended
    // at some time. A count of 1 or 2 means that one client ended the round earlier than another.
    for (int i = 0; i < 400 && !ended; ++i) {
        w.step();
        int count = 0;
        for (auto* c : all) count += c->rmm()->roundEnded ? 1 : 0;
        ASSERT_TRUE(count == 0 || count == 3) << "the round ended on " << count << " of 3 clients in one step";
        ended = count == 3;
    }
    ASSERT_TRUE(ended);
    std::string expected = rc.expected;
    // Only the deathmatch line holds the marker: its two characters are replaced, so "%s is
    // Winner... Restarting" becomes "Bob is Winner... Restarting". The team lines pass through
    // unchanged.
    if (auto at = expected.find("%s"); at != std::string::npos) expected.replace(at, 2, "Bob");
    for (auto* c : all) {
        EXPECT_EQ(c->rmm()->finalText, expected) << c->name();
        EXPECT_EQ(c->rmm()->currentRoundTime, 0.0f);
        EXPECT_FALSE(c->rmm()->isPaused);
        EXPECT_TRUE(pendingBonuses(c->app).exp100.get()) << c->name() << ": every client earns the round-end flag";
    }
    w.steps(3);
    // finalText alone does not prove that anything is on the screen, so Alice's draw list is
    // searched for the stopped clock and the result line.
    EXPECT_TRUE(a.app.gui().drawList().find(DrawKind::Box, "00:00"));
    EXPECT_TRUE(a.app.gui().drawList().find(DrawKind::Box, expected));
}

// Team 1 is blue and team 2 is red, so 1 to 2 is a red win and 5 to 2 a blue one. Equal scores are
// a draw.
INSTANTIATE_TEST_SUITE_P(Modes, RoundResult,
                         ::testing::Values(ResultCase{"TDM", 3, 3, "Draw... Restarting"},
                                           ResultCase{"TDM", 1, 2, "Team Red Won... Restarting"},
                                           ResultCase{"TDM", 5, 2, "Team Blue Won... Restarting"},
                                           ResultCase{"DM", 0, 0, "%s is Winner... Restarting"}));

TEST(RoundRestart, RespawnsPlayersNotSpectatorsAndStartsANewRound) {
    MatchWorld w;
    MatchClient& a = w.add("Alice");
    MatchClient& b = w.add("Bob");
    MatchClient& spectator = w.add("Sam");
    w.enter(a, kModeTeamDeathmatch, 5);
    w.enter(b, kModeTeamDeathmatch);
    w.enter(spectator, kModeTeamDeathmatch);
    // Only Bob picks a team. Alice, who opened the round, is therefore without a character too and
    // must stay so after the restart.
    b.rmm()->TeamRedSelect();
    w.steps(5);
    // The score and the kills are made non-zero first, so that the zeros checked at the end can
    // only come from the restart.
    setRoom(b, kRoomTeam2Score, Value{std::int32_t{1}});
    b.client().setPlayerProperties(b.client().localPlayer(), {{kPropKills, Value{std::int32_t{1}}}});
    // The reference turns false once its object is destroyed, which lets the test tell the old
    // character from the newly spawned one.
    Ref<GameObject> firstCharacter = b.rmm()->Player;
    float firstStart = b.rmm()->referenceTime;

    ASSERT_TRUE(w.runUntil([&] { return b.rmm()->roundEnded; }, 8));
    // Waits for Bob and Sam both, as the start times compared below must belong to the new round
    // on each of them.
    ASSERT_TRUE(w.runUntil([&] { return !b.rmm()->roundEnded && !spectator.rmm()->roundEnded; }, 8));
    w.steps(5);
    EXPECT_FALSE(firstCharacter) << "the restart destroys the old character";
    ASSERT_TRUE(b.rmm()->Player) << "a playing player is spawned again";
    EXPECT_EQ(b.rmm()->Player->transform().position().x >= 20, true) << "in his team's spawn points";
    EXPECT_FALSE(spectator.rmm()->Player) << "a spectator stays without a character";
    EXPECT_FALSE(a.rmm()->Player);
    EXPECT_NE(b.rmm()->referenceTime, firstStart);
    EXPECT_EQ(b.rmm()->referenceTime, a.rmm()->referenceTime);
    EXPECT_EQ(spectator.rmm()->referenceTime, a.rmm()->referenceTime);
    EXPECT_EQ(intProperty(b.client().localPlayer()->properties(), kPropKills), 0);
    EXPECT_EQ(b.rmm()->team2Score, 0);
    // A five-second round that has just begun has more than a second left, while a clock still
    // counting from the old start would have run out.
    EXPECT_GT(b.rmm()->currentRoundTime, 1.0f);
}

TEST(RoundRestart, ANewMasterWritesTheRoundWhenTheOldOneLeftWithoutIt) {
    MatchWorld w;
    MatchClient& a = w.add("Alice");
    MatchClient& b = w.add("Bob");
    w.enter(a, kModeTeamDeathmatch, 5);
    w.enter(b, kModeTeamDeathmatch);
    ASSERT_TRUE(w.runUntil([&] { return b.rmm()->roundEnded; }, 8));
    float oldStart = b.rmm()->referenceTime;
    // The master's restart never writes: it stops just before and leaves once Bob is waiting.
    w.runFor(4.5);
    // Switching the controller off stops its per-frame step, so Alice stays in the room as master
    // without writing a new round. By the check below 5.5 s have passed since the end.
    a.rmm()->setEnabled(false);
    w.runFor(1.0);
    EXPECT_TRUE(b.rmm()->roundEnded) << "Bob waits for the new round";
    a.client().leaveRoom();
    ASSERT_TRUE(w.runUntil([&] { return b.client().isMasterClient(); }));
    // Two seconds are less than the wait after a round's end, so Bob has to write the round soon
    // after he becomes master and may not begin the whole wait again.
    ASSERT_TRUE(w.runUntil([&] { return !b.rmm()->roundEnded; }, 2));
    EXPECT_NE(b.rmm()->referenceTime, oldStart);
    // Reading the room property shows that Bob published the new start and did not only set it for
    // himself.
    EXPECT_EQ(floatProperty(b.client().room()->properties, kRoomRefTime), b.rmm()->referenceTime);
    w.steps(5);
    EXPECT_GT(b.rmm()->currentRoundTime, 1.0f);
}

TEST(RoundSettings, AClientWaitsForAStartTimeThatIsNotThereYet) {
    MatchWorld w;
    MatchClient& a = w.add("Alice");
    MatchClient& b = w.add("Bob");
    w.createRoom(a, kModeTeamDeathmatch, 60);  // the master has not loaded the map yet
    w.joinRoom(b);
    // Bob loads the map before the master does. Creating the room does not yet give it a start
    // time; that comes when Alice loads the map.
    w.loadMap(b);
    w.runFor(1);
    EXPECT_FALSE(b.rmm()->roundKnown());
    // The time left is 0 here just as it is at a real round end, so the end must not be concluded
    // from the zero alone.
    EXPECT_EQ(b.rmm()->currentRoundTime, 0.0f);
    EXPECT_FALSE(b.rmm()->roundEnded) << "no round ends on a clock computed from nothing";
    w.loadMap(a);
    ASSERT_TRUE(w.runUntil([&] { return b.rmm()->roundKnown(); }));
    w.steps(2);
    EXPECT_EQ(b.rmm()->referenceTime, a.rmm()->referenceTime);
    EXPECT_GT(b.rmm()->currentRoundTime, 58.0f);
}

// The flag red picks the team passed to SpawnPlayer. Blue points lie at negative x and red ones at
// positive x, so the sign tells which pool a character came from.
struct PoolCase {
    const char* mode;
    bool red;
    bool blueSpawns, redSpawns;  // which x signs may appear
};

class SpawnPool : public ::testing::TestWithParam<PoolCase> {};

TEST_P(SpawnPool, SpawnsOnlyAtThePointsOfItsMode) {
    const PoolCase& pc = GetParam();
    MatchWorld w;
    MatchClient& a = w.add("Alice");
    w.enter(a, pc.mode, 600);
    std::set<float> seen;
    // The spawn point varies from call to call, so 40 spawns give each point of the pool many
    // chances to turn up in the set.
    for (int i = 0; i < 40; ++i) {
        a.rmm()->SpawnPlayer(pc.red ? kTeamRed : kTeamBlue);
        ASSERT_TRUE(a.rmm()->Player);
        seen.insert(a.rmm()->Player->transform().position().x);
        w.step();
    }
    bool blue = false, red = false;
    // The conditional picks which variable is assigned: an x of -5 sets blue, an x of 20 sets red.
    for (float x : seen) (x < 0 ? blue : red) = true;
    EXPECT_EQ(blue, pc.blueSpawns);
    EXPECT_EQ(red, pc.redSpawns);
    EXPECT_GE(seen.size(), std::string(pc.mode) == kModeDeathmatch ? 4u : 2u);
    EXPECT_EQ(a.rmm()->Player->name(), "Alice");
    EXPECT_EQ(stringProperty(a.client().localPlayer()->properties(), kPropTeamName), pc.red ? kTeamRed : kTeamBlue);
    w.steps(2);
    EXPECT_EQ(a.app.FindObjectsOfType<RoomMultiplayerMenu>().size(), 1u);
    EXPECT_EQ(a.client().objects().size(), 1u) << "every spawn removes the previous character";
}

// The deathmatch row asks for blue and still expects both sides, because that mode draws from the
// points of both teams.
INSTANTIATE_TEST_SUITE_P(Modes, SpawnPool,
                         ::testing::Values(PoolCase{"TDM", false, true, false}, PoolCase{"TDM", true, false, true},
                                           PoolCase{"DM", false, true, true}));

// A plain TEST can share the fixture's name, since the parameterised tests are registered as
// Modes/SpawnPool. The fallback has to leave the player with a character and report the missing
// points as an error.
TEST(SpawnPool, ATeamWithoutSpawnPointsSpawnsAtTheOtherTeamsPoints) {
    test::MapOptions map;
    map.team2SpawnPoints = 0;
    MatchWorld w(map);
    MatchClient& a = w.add("Alice");
    w.enter(a, kModeTeamDeathmatch, 600);
    a.rmm()->TeamRedSelect();
    ASSERT_TRUE(a.rmm()->Player);
    EXPECT_LT(a.rmm()->Player->transform().position().x, 0);
    EXPECT_TRUE(a.app.log().contains(LogLevel::Error, "has no spawn points"));
}

TEST(Ping, FirstFrameThenEveryFiveSecondsAndOneCatchUpAfterAStall) {
    MatchWorld w;
    MatchClient& a = w.add("Alice");
    w.createRoom(a, kModeTeamDeathmatch, 600);
    std::vector<double> writes;
    // Own plain writes are reported back at the next service, once per write.
    Subscription s = a.client().playerPropertiesChanged.subscribe([&](PlayerRef p, const net::PropertyTable& t) {
        if (p == a.client().localPlayer() && t.count(kPropPing)) writes.push_back(a.app.time().time);
    });
    w.loadMap(a);
    w.step();
    ASSERT_EQ(writes.size(), 1u) << "written in the first frame";
    EXPECT_TRUE(a.client().localPlayer()->hasProperty(kPropPing));
    // Writes fall at about 0, 5 and 10 seconds; the fourth would be due at 15.
    w.runFor(11);
    EXPECT_EQ(writes.size(), 3u) << "then every 5 seconds";
    // A stall: the controller's per-frame step does not run for 30 seconds.
    a.rmm()->setEnabled(false);
    w.runFor(30);
    std::size_t before = writes.size();
    a.rmm()->setEnabled(true);
    w.steps(2);
    EXPECT_EQ(writes.size(), before + 1) << "one catch-up write, not six";
    // The next write is due 5 seconds after the catch-up, not on the old schedule. The extra 0.1 s
    // leaves room for the frame in which it happens.
    w.runFor(5.1);
    EXPECT_EQ(writes.size(), before + 2);
}

}  // namespace
}  // namespace bm
