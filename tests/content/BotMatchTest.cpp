// Whole bot matches at CPU speed (an in-memory network on a virtual clock): bot Apps go through the
// lobby, pick teams, play timed rounds, and the report adds up. BotMatchRealTimeTest plays over
// ENet on loopback in real time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include <map>
#include <nlohmann/json.hpp>

#include "content/bots/BotMatch.h"
#include "tests/content/BotMatchChecks.h"
#include "match/MatchProtocol.h"
#include "match/RoomMultiplayerMenu.h"
#include "platform/core/App.h"
#include "platform/core/GameObject.h"
#include "platform/net/view/Network.h"
#include "server/EmbeddedServer.h"

namespace bm::content {
namespace {

int killLines(const BotMatchReport& r) {
    int n = 0;
    for (const std::string& line : r.killFeed)
        if (line.find(" killed ") != std::string::npos) ++n;
    return n;
}

std::string describe(const BotMatchReport& r) { return r.toJson(); }

RoomMultiplayerMenu* rmmOf(App* app) {
    GameObject* room = app ? app->FindWithTag(match::kTagNetwork) : nullptr;
    return room ? room->GetComponent<RoomMultiplayerMenu>() : nullptr;
}

// Whether `app` is in a map whose round is on (not between a round's end and the restart).
bool roundOn(App* app) {
    RoomMultiplayerMenu* rmm = rmmOf(app);
    return rmm && !rmm->roundEnded;
}

// Whether `viewer` still shows anything of the player named `name`: a list entry or a character.
bool shows(App& viewer, const std::string& name) {
    net::RoomClient& c = Network::of(viewer)->client();
    for (const PlayerRef& p : c.playerList())
        if (p->nickname() == name) return true;
    bool found = false;
    viewer.forEachObject([&](GameObject& g) {
        if (g.name() == name && g.CompareTag(match::kTagRemote)) found = true;
        return !found;
    });
    return found;
}

TEST(BotMatch, FourBotsInADeathmatchRoundScoreKillsAndTheReportAddsUp) {
    BotMatchOptions o;
    o.speed = MatchSpeed::Max;
    o.bots = 4;
    o.mode = "DM";
    o.roundDuration = 30;
    o.rounds = 1;
    o.seed = 3;
    BotMatch m(o);
    std::string error;
    ASSERT_TRUE(m.start(&error)) << error;
    BotMatchReport r = m.run();
    ASSERT_TRUE(r.completed) << describe(r);
    EXPECT_EQ(r.roundsPlayed, 1);
    ASSERT_EQ(r.players.size(), 4u);
    int kills = 0, deaths = 0;
    for (const BotPlayerResult& p : r.players) {
        EXPECT_EQ(p.team, match::kTeamBlue) << "every deathmatch player carries Team Blue";
        kills += p.kills;
        deaths += p.deaths;
    }
    EXPECT_GT(kills, 0) << describe(r);
    EXPECT_EQ(kills, killLines(r)) << describe(r);
    // Every device keeps its own health for each copy of a player and decides the kill credit on
    // its copy, while the victim's own copy decides the death: two shooters hitting one player in
    // the same moment can both be credited (or neither). The tallies agree but for such moments.
    EXPECT_GT(deaths, 0) << describe(r);
    EXPECT_LE(std::abs(kills - deaths), std::max(2, kills / 4)) << describe(r);
    EXPECT_TRUE(r.errors.empty()) << describe(r);
    int switches = 0, clicks = 0;
    for (std::size_t i = 0; i < m.botCount(); ++i) {
        switches += m.bot(i)->stats().switches;
        clicks += m.bot(i)->stats().clicks;
    }
    EXPECT_GT(switches, 0) << "the bots switch weapons now and then";
    EXPECT_GE(clicks, 4 + 4) << "the lobby and the team screen are clicked through";
}

TEST(BotMatch, TeamScoresAreTheirPlayersKillsAndPlayGoesOnAfterARestart) {
    BotMatchOptions o;
    o.speed = MatchSpeed::Max;
    o.bots = 4;
    o.mode = "TDM";
    o.roundDuration = 15;
    o.rounds = 2;
    o.seed = 5;
    o.map = "Quarry";
    BotMatch m(o);
    std::string error;
    ASSERT_TRUE(m.start(&error)) << error;
    ASSERT_TRUE(m.runUntil([&] { return m.roundsPlayed() >= 1; }, 60));
    const BotMatchReport first = m.report();
    int firstKills = 0;
    for (const BotPlayerResult& p : first.players) firstKills += p.kills;
    // The restart respawns everybody and the second round is fought.
    ASSERT_TRUE(m.runUntil([&] { return roundOn(m.app(0)) && everyonePlays(m); }, 20));
    BotMatchReport r = m.run();
    ASSERT_TRUE(r.completed) << describe(r);
    EXPECT_EQ(r.roundsPlayed, 2);
    std::map<std::string, int> byTeam;
    int kills = 0;
    for (const BotPlayerResult& p : r.players) {
        byTeam[p.team] += p.kills;
        kills += p.kills;
    }
    EXPECT_EQ(byTeam.size(), 2u) << describe(r);
    EXPECT_EQ(r.team1Score, byTeam[match::kTeamBlue]) << describe(r);
    EXPECT_EQ(r.team2Score, byTeam[match::kTeamRed]) << describe(r);
    EXPECT_EQ(kills, killLines(r)) << describe(r);
    EXPECT_GT(kills, firstKills) << "kills are scored after the restart too: " << describe(r);
}

TEST(BotMatch, ABotThatLeavesVanishesAndTheMasterLeavingHandsTheRoundsOver) {
    BotMatchOptions o;
    o.speed = MatchSpeed::Max;
    o.bots = 4;
    o.mode = "DM";
    o.roundDuration = 20;
    o.rounds = 2;
    o.seed = 9;
    BotMatch m(o);
    std::string error;
    ASSERT_TRUE(m.start(&error)) << error;
    ASSERT_TRUE(m.runUntil([&] { return everyonePlays(m); }, 30));
    m.runUntil([] { return false; }, 3);

    m.removeBot(2);  // "Bot3" closes its game mid-round
    EXPECT_TRUE(m.runUntil(
        [&] {
            for (std::size_t i : {0u, 1u, 3u})
                if (shows(*m.app(i), "Bot3")) return false;
            return true;
        },
        10))
        << "every client drops the departed player and his character";

    ASSERT_TRUE(Network::of(*m.app(0))->client().isMasterClient());
    const int roundsBefore = m.roundsPlayed();
    m.removeBot(0);  // the master client leaves mid-round
    ASSERT_TRUE(m.runUntil(
        [&] { return Network::of(*m.app(1))->client().isMasterClient() || Network::of(*m.app(3))->client().isMasterClient(); },
        10));
    // The round the old master started still ends, and the next one starts and is played.
    ASSERT_TRUE(m.runUntil([&] { return m.roundsPlayed() > roundsBefore; }, 40));
    EXPECT_TRUE(m.runUntil([&] { return roundOn(m.app(1)) && roundOn(m.app(3)) && everyonePlays(m); },
                           20));
    BotMatchReport r = m.report();
    EXPECT_EQ(r.errors.size(), 0u) << describe(r);
    // Both departures are announced, the master's too (by the player who takes over from it).
    for (const char* line : {"Bot3 left", "Bot1 left"})
        EXPECT_NE(std::find(r.killFeed.begin(), r.killFeed.end(), line), r.killFeed.end()) << line << ": " << describe(r);
}

TEST(BotMatch, OneSeedPlaysTheSameMatchOnAnyNumberOfThreads) {
    auto play = [](int threads) {
        BotMatchOptions o;
        o.speed = MatchSpeed::Max;
        o.threads = threads;
        o.bots = 4;
        o.mode = "TDM";
        o.map = "Harbour";
        o.roundDuration = 10;
        o.seed = 11;
        BotMatch m(o);
        std::string error;
        EXPECT_TRUE(m.start(&error)) << error;
        return m.run();
    };
    const BotMatchReport one = play(1);
    const BotMatchReport four = play(4);  // a thread per bot
    ASSERT_TRUE(one.completed) << describe(one);
    EXPECT_GT(killLines(one), 0) << describe(one);
    EXPECT_EQ(one.toJson(), four.toJson()) << "the bots' frames ran on four threads";
}

}  // namespace
}  // namespace bm::content
