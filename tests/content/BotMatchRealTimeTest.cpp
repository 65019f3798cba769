// A bot match over ENet on loopback in real time, on a server of its own: the transport and the
// clock that players meet. The match logic is tested at CPU speed in BotMatchTest.
#include <gtest/gtest.h>

#include "content/bots/BotMatch.h"
#include "match/MatchProtocol.h"
#include "platform/core/App.h"
#include "platform/core/GameObject.h"
#include "platform/net/view/Network.h"
#include "server/EmbeddedServer.h"
#include "tests/content/BotMatchChecks.h"

namespace bm::content {
namespace {

std::string describe(const BotMatchReport& r) { return r.toJson(); }

TEST(BotMatch, PlaysOnAGivenServer) {
    std::string error;
    auto server = server::EmbeddedServer::startEnet({}, &error);
    ASSERT_TRUE(server) << error;
    BotMatchOptions o;
    o.bots = 2;
    o.mode = "DM";
    o.roundDuration = 8;
    o.rounds = 1;
    o.server = server->address();
    BotMatch m(o);
    ASSERT_TRUE(m.start(&error)) << error;
    EXPECT_EQ(m.serverAddress(), server->address());
    // Bot2 turns hostile once it plays: it asks every client to leave the room through the room
    // object, which no component answers from afar.
    ASSERT_TRUE(m.runUntil([&] { return everyonePlays(m); }, 30));
    GameObject* room = m.app(1)->FindWithTag(match::kTagNetwork);
    ASSERT_TRUE(room && room->GetComponent<NetworkView>());
    Network::of(*m.app(1))->client().rpc(room->GetComponent<NetworkView>()->viewID, "LeaveRoom", net::RpcTarget::All);
    BotMatchReport r = m.run();
    EXPECT_EQ(r.refusals.undeclaredCalls, 2u) << "both clients refused it: " << r.toJson();
    EXPECT_NE(r.toJson().find("\"undeclared_calls\": 2"), std::string::npos);
    EXPECT_TRUE(Network::of(*m.app(0))->client().inRoom());
    EXPECT_TRUE(r.completed) << describe(r);
    ASSERT_EQ(r.players.size(), 2u);
    EXPECT_EQ(r.players[0].name, "Bot1");
    EXPECT_EQ(r.players[1].name, "Bot2");
    EXPECT_GE(server->metrics().connectionsTotal.load(), 2u) << "the bots played on the given server";
}

}  // namespace
}  // namespace bm::content
