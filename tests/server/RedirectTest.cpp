// The client's side of a redirect, on the in-memory network: a hand-driven lobby answers every
// create and join with a Redirect, and a real room server (or nobody) is at the named address.
#include <gtest/gtest.h>

#include "platform/net/InMemoryNetwork.h"
#include "platform/net/RoomClient.h"
#include "server/RoomServer.h"

namespace bm::test {
namespace {

using namespace bm::net;

// A lobby that greets, lists nothing and sends creates and joins to `target`.
class RedirectingLobby {
public:
    RedirectingLobby(InMemoryNetwork& net, std::string target) : host_(net.listen("lobby")), target_(std::move(target)) {}
    void step() {
        std::vector<TransportEvent> events;
        host_->poll(events, 0);
        for (auto& ev : events) {
            // The operation is read from the first byte, so an event without data must be passed
            // over before that.
            if (ev.type != TransportEvent::Type::Received || !ev.data || ev.data->empty()) continue;
            auto op = static_cast<Op>((*ev.data)[0]);
            auto reply = [&](Bytes b) { host_->send(ev.peer, Channel::Reliable, Delivery::Reliable, makePacket(std::move(b))); };
            // The time sent here is far from the network's own clock, which starts the test's
            // proof that the client later takes its time from the room's server.
            if (op == Op::Hello) reply(encodeTime(Op::Welcome, 0, 100.0));
            if (op == Op::JoinLobby) {
                reply(encodeOp(Op::JoinedLobby));
                reply(encodeRoomList({}));
            }
            // The asked operation goes back with the target, for create and join alike. The room
            // name is fixed because each case asks for "Harbour".
            if (op == Op::CreateRoom || op == Op::JoinRoom) {
                ++operations;
                reply(encodeRedirect({op, target_, "Harbour"}));
            }
        }
        host_->flush();
    }
    int operations = 0;

private:
    std::unique_ptr<InMemoryTransport> host_;
    std::string target_;
};

// `lines` is the complete list of callbacks the client may report, in order; `state` and `address`
// are where it must stand afterwards.
struct Case {
    const char* what;
    Op op;
    const char* target;
    std::vector<std::string> lines;
    ClientState state;
    const char* address;
};

class RedirectTest : public testing::TestWithParam<Case> {};

TEST_P(RedirectTest, TheClientFollowsOrComesBackWithTheSameCallbacksAsOnOneServer) {
    const Case& c = GetParam();
    auto net = InMemoryNetwork::create();
    net->setDelay(0.010);
    auto gameHost = net->listen("game");
    // This server runs in each case. In the cases with an absent server the lobby names an address
    // at which nothing listens.
    server::RoomServer game(*gameHost, net->clock());
    RedirectingLobby lobby(*net, c.target);

    RoomClient host(net->endpoint(), net->clock());
    // The host goes straight to the room's server, so its room does not depend on the lobby under
    // test and the lobby's count stays the guest's alone.
    host.settings().serverAddress = "game";
    host.setNickname("Host");
    RoomClient client(net->endpoint(), net->clock());
    client.settings().serverAddress = "lobby";
    client.setNickname("Guest");
    std::vector<std::string> lines;
    std::vector<Subscription> subs;
    subs.push_back(client.connected.subscribe([&] { lines.push_back("connected"); }));
    subs.push_back(client.disconnected.subscribe([&](DisconnectReason r) { lines.push_back(std::string("disconnected:") + disconnectReasonName(r)); }));
    subs.push_back(client.joinedLobby.subscribe([&] { lines.push_back("joinedLobby"); }));
    subs.push_back(client.createdRoom.subscribe([&] { lines.push_back("createdRoom"); }));
    subs.push_back(client.joinedRoom.subscribe([&] { lines.push_back("joinedRoom"); }));
    subs.push_back(client.joinFailed.subscribe([&](ErrorCode e, const std::string& why) { lines.push_back(std::string("joinFailed:") + errorCodeName(e) + ":" + why); }));
    subs.push_back(client.createFailed.subscribe([&](ErrorCode e, const std::string& why) { lines.push_back(std::string("createFailed:") + errorCodeName(e) + ":" + why); }));

    // One step is 5 ms of virtual time, so the default limit is 10 s. The clock moves first, so
    // packets that have become due are handled in the same step.
    auto pump = [&](const std::function<bool()>& done, int steps = 2000) {
        for (int i = 0; i < steps && !done(); ++i) {
            net->advance(0.005);
            game.serviceOnce(0);
            lobby.step();
            host.service();
            client.service();
        }
        return done();
    };
    // A join needs a room to find. For a create the host stays unconnected, since an existing
    // "Harbour" would make the name taken.
    if (c.op == Op::JoinRoom) {
        ASSERT_TRUE(host.connect("v1"));
        ASSERT_TRUE(pump([&] { return host.inLobby(); }));
        ASSERT_TRUE(host.createRoom("Harbour", {}));
        ASSERT_TRUE(pump([&] { return host.inRoom(); }));
    }
    ASSERT_TRUE(client.connect("v1"));
    ASSERT_TRUE(pump([&] { return client.inLobby(); }));
    if (c.op == Op::JoinRoom) ASSERT_TRUE(client.joinRoom("Harbour"));
    else ASSERT_TRUE(client.createRoom("Harbour", {}));
    // Both parts are needed: the state says where the client is, the count that its callbacks have
    // come. A surplus line makes the sizes differ for good, so the pump runs out and the test
    // fails. For a followed join the third line, "joinedRoom", completes the count.
    ASSERT_TRUE(pump([&] { return lines.size() == c.lines.size() && client.state() == c.state; })) << c.what;
    // Nothing more arrives later (no late lobby or connection callbacks).
    pump([] { return false; }, 200);
    EXPECT_EQ(lines, c.lines) << c.what;
    EXPECT_EQ(client.state(), c.state) << c.what;
    // After a followed redirect the address is the room's server; after a failed one it is the
    // lobby again, so a later request goes there.
    EXPECT_EQ(client.serverAddress(), c.address) << c.what;
    // Holds for the failed cases too: back in the lobby, the client does not repeat its request by
    // itself.
    EXPECT_EQ(lobby.operations, 1) << "one redirect, followed once";
    if (c.state == ClientState::Joined) {
        EXPECT_EQ(client.room()->name, "Harbour");
        // The lobby's clock reads 100 s; the room's server's is the network's.
        EXPECT_NEAR(client.serverTime(), net->clock()(), 0.05) << "the clock follows the room's server";
    }
}

// In the failing cases "joinedLobby" stands once although the client ends in the lobby a second
// time: the way back is silent, and the one thing reported is the failure with the server's name.
// In the followed cases there is likewise no second "connected".
INSTANTIATE_TEST_SUITE_P(
    Redirects, RedirectTest,
    testing::Values(
        Case{"join followed", Op::JoinRoom, "game", {"connected", "joinedLobby", "joinedRoom"}, ClientState::Joined, "game"},
        Case{"create followed", Op::CreateRoom, "game", {"connected", "joinedLobby", "createdRoom", "joinedRoom"},
             ClientState::Joined, "game"},
        Case{"join to an absent server",
             Op::JoinRoom,
             "nowhere",
             {"connected", "joinedLobby", "joinFailed:service unavailable:could not reach the room's server nowhere"},
             ClientState::JoinedLobby,
             "lobby"},
        Case{"create to an absent server",
             Op::CreateRoom,
             "nowhere",
             {"connected", "joinedLobby", "createFailed:service unavailable:could not reach the room's server nowhere"},
             ClientState::JoinedLobby,
             "lobby"}),
    [](const testing::TestParamInfo<Case>& i) {
        // GoogleTest does not take spaces in a parameter's name, so "join followed" becomes
        // "join_followed". The names must stay distinct after this replacement.
        std::string n = i.param.what;
        for (auto& ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

}  // namespace
}  // namespace bm::test
