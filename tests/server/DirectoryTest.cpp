// Several game servers behind one room directory in a real redis-server: the game's view of the
// service (its callbacks and states) must be what it is on one server.
#include <gtest/gtest.h>

#include <algorithm>

#include "server/ServiceThreads.h"
#include "tests/server/DirectoryHarness.h"

namespace bm::test {
namespace {

using net::ClientState;
using net::DisconnectReason;
using net::ErrorCode;
using net::RoomClient;
using net::RoomOptions;

// Each test gets its own Redis and its own harness, so no room or server record carries over from
// one test to the next.
class DirectoryTest : public testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp also keeps the test body from running, so the tests may use redis and h
        // without checking them.
        if (RedisProcess::binary().empty())
            GTEST_SKIP() << "redis-server is not installed (Debian package redis-server); the directory tests need it";
        std::string error;
        redis = RedisProcess::start(&error);
        ASSERT_TRUE(redis) << error;
        h = std::make_unique<DirectoryHarness>(redis->url());
    }
    // The harness goes first, so its servers stop before the fixture's destructor ends Redis.
    void TearDown() override { h.reset(); }

    std::unique_ptr<RedisProcess> redis;
    std::unique_ptr<DirectoryHarness> h;
};

// Ann and Bob enter through different servers. The test follows one room through its listing, the
// redirect, a call between the players and Bob's leaving.
TEST_F(DirectoryTest, ARoomOfOneServerIsListedAndJoinableThroughTheOther) {
    auto* g1 = h->addServer();
    auto* g2 = h->addServer();
    ASSERT_TRUE(g1 && g2);
    ASSERT_TRUE(h->waitForServers(2));
    RoomClient& a = h->addClient("Ann", g1->address());
    RoomClient& b = h->addClient("Bob", g2->address());
    // The recorders subscribe before connecting, or the first "connected" would be missed. They
    // are locals, and the clients they watch belong to the harness and outlive them.
    Recorder ra(a), rb(b);
    ASSERT_TRUE(h->connectToLobby(a));
    ASSERT_TRUE(a.createRoom("Harbour", harbour()));
    ASSERT_TRUE(h->pumpUntil([&] { return a.inRoom(); }));
    EXPECT_EQ(a.serverAddress(), g1->address());

    ASSERT_TRUE(h->connectToLobby(b));
    // Bob's server learns of the room through Redis and refreshes its list at intervals, so the
    // room shows up after a delay.
    ASSERT_TRUE(h->pumpUntil([&] { return listed(b, "Harbour") != nullptr; }));
    // The pointer leads into the client's room list, so it is read before the next pump can change
    // that list.
    const net::RoomInfo* info = listed(b, "Harbour");
    EXPECT_EQ(info->playerCount, 1);
    EXPECT_EQ(info->maxPlayers, 8);
    EXPECT_EQ(info->customProperties.count("MapName"), 1u);
    EXPECT_EQ(info->customProperties.count("Secret"), 0u) << "only lobby-listed properties are published";

    ASSERT_TRUE(b.joinRoom("Harbour"));
    ASSERT_TRUE(h->pumpUntil([&] { return b.inRoom(); }));
    EXPECT_EQ(b.serverAddress(), g1->address()) << "the client followed the redirect to the room's server";
    EXPECT_EQ(b.room()->name, "Harbour");
    EXPECT_EQ(b.playerList().size(), 2u);
    // The move between servers is invisible: the same callbacks as on one server.
    EXPECT_EQ(rb.lines, (std::vector<std::string>{"connected", "joinedLobby", "joinedRoom"}));
    // Bob being in the room does not mean Ann has heard of it yet, so her callback is waited for
    // separately.
    ASSERT_TRUE(h->pumpUntil([&] { return ra.has("playerConnected:Bob"); }));
    // Bob asked g2 for a room held by g1, which is the one redirect g2 has given.
    EXPECT_EQ(g2->metrics().redirects.load(), 1u);

    // The room works across: a call from the redirected client reaches the creator.
    b.rpc(1, "Wave", net::RpcTarget::Others);
    EXPECT_TRUE(h->pumpUntil([&] { return ra.has("rpc:Wave"); }));
    // Leaving keeps the client on the room's server, whose lobby lists every server's rooms.
    ASSERT_TRUE(b.leaveRoom());
    ASSERT_TRUE(h->pumpUntil([&] { return b.inLobby(); }));
    EXPECT_EQ(rb.lines, (std::vector<std::string>{"connected", "joinedLobby", "joinedRoom", "leftRoom", "joinedLobby"}));
    // With Bob gone the count falls from 2 back to 1. The new count has to travel through the
    // directory, so it is waited for.
    EXPECT_TRUE(h->pumpUntil([&] { return listed(b, "Harbour") && listed(b, "Harbour")->playerCount == 1; }));
}

// One server takes no rooms itself and two do. Placement, joining by name and a failed join are
// each tried through the first.
TEST_F(DirectoryTest, ALobbySendsNewRoomsToTheLeastLoadedGameServer) {
    auto* lobby = h->addServer(false);
    auto* g1 = h->addServer();
    auto* g2 = h->addServer();
    ASSERT_TRUE(lobby && g1 && g2);
    ASSERT_TRUE(h->waitForServers(2)) << "the lobby-only server is no game server";
    // Busy gives g1 a load of 1 while g2 stays at 0, so the choice for the next room has one right
    // answer.
    RoomClient& busy = h->addClient("Busy", g1->address());
    ASSERT_TRUE(h->connectToLobby(busy));
    ASSERT_TRUE(busy.createRoom("First", harbour()));
    ASSERT_TRUE(h->pumpUntil([&] { return busy.inRoom(); }));
    // The lobby chooses by what the directory has told it. Without this wait it might still see
    // both servers at 0 and could pick g1.
    ASSERT_TRUE(h->pumpUntil([&] {
        for (auto& s : lobby->directory()->servers())
            if (s.address == g1->address() && s.load == 1) return true;
        return false;
    })) << "the lobby learns the loads from the directory";

    RoomClient& c = h->addClient("Cat", lobby->address());
    Recorder rc(c);
    ASSERT_TRUE(h->connectToLobby(c));
    ASSERT_TRUE(c.createRoom("Second", harbour()));
    ASSERT_TRUE(h->pumpUntil([&] { return c.inRoom(); }));
    // With loads of 1 and 0 the new room belongs on g2.
    EXPECT_EQ(c.serverAddress(), g2->address());
    // The whole list is compared, so an extra disconnect or connect caused by the move would fail
    // the test.
    EXPECT_EQ(rc.lines, (std::vector<std::string>{"connected", "joinedLobby", "createdRoom", "joinedRoom"}));
    EXPECT_TRUE(c.isMasterClient());

    // A join through the lobby finds the room wherever it is.
    RoomClient& d = h->addClient("Dan", lobby->address());
    ASSERT_TRUE(h->connectToLobby(d));
    // The two rooms live on different game servers, and the lobby has to show both.
    ASSERT_TRUE(h->pumpUntil([&] { return listed(d, "First") && listed(d, "Second"); }))
        << d.roomList().size() << " rooms listed";
    ASSERT_TRUE(d.joinRoom("First"));
    ASSERT_TRUE(h->pumpUntil([&] { return d.inRoom(); }));
    EXPECT_EQ(d.serverAddress(), g1->address());

    // Failures on the room's server read as they do on one server; the client stays in a lobby.
    RoomClient& e = h->addClient("Eve", lobby->address());
    Recorder re(e);
    ASSERT_TRUE(h->connectToLobby(e));
    ASSERT_TRUE(e.joinRoom("Nowhere"));
    ASSERT_TRUE(h->pumpUntil([&] { return re.has("joinFailed"); }));
    // The recorder writes the callback, the error's name and the message, joined by colons. The
    // message must name the room that was asked for.
    EXPECT_TRUE(re.has("joinFailed:room not found:room 'Nowhere' does not exist"));
    EXPECT_TRUE(h->pumpUntil([&] { return e.inLobby(); }));
}

// Eight clients, four on each server, ask for the same room name at once, and one of them may get
// it.
TEST_F(DirectoryTest, NamesStayUniqueUnderConcurrentCreation) {
    auto* g1 = h->addServer();
    auto* g2 = h->addServer();
    ASSERT_TRUE(g1 && g2);
    ASSERT_TRUE(h->waitForServers(2));
    std::vector<RoomClient*> clients;
    for (int i = 0; i < 8; ++i) {
        // Even numbers go to g1 and odd ones to g2, so the race runs between servers as well as
        // within one.
        RoomClient& c = h->addClient("P" + std::to_string(i), (i % 2 ? g2 : g1)->address());
        ASSERT_TRUE(h->connectToLobby(c));
        clients.push_back(&c);
    }
    for (const char* name : {"Contested", "Arena"}) {
        std::vector<std::unique_ptr<Recorder>> recs;
        // New recorders for each name, so a "joinedRoom" from the first round can't count in the
        // second.
        for (auto* c : clients) recs.push_back(std::make_unique<Recorder>(*c));
        // All requests are made before anything is pumped, so no client has its answer before the
        // last one has asked.
        for (auto* c : clients) ASSERT_TRUE(c->createRoom(name, harbour()));
        ASSERT_TRUE(h->pumpUntil([&] {
            // Each client ends in one of two ways. createdRoom is raised before joinedRoom, so the
            // check below can rely on it once the join is seen.
            return std::all_of(recs.begin(), recs.end(), [](auto& r) { return r->has("joinedRoom") || r->has("createFailed"); });
        }));
        int created = 0;
        for (std::size_t i = 0; i < clients.size(); ++i) {
            if (recs[i]->has("joinedRoom")) {
                ++created;
                EXPECT_TRUE(recs[i]->has("createdRoom"));
            } else {
                EXPECT_TRUE(recs[i]->has(std::string("createFailed:room name taken:a room named '") + name + "' already exists"))
                    << recs[i]->lines.back();
            }
        }
        // A count of 0 would mean the clients blocked one another, and 2 that both servers had
        // given the name away.
        EXPECT_EQ(created, 1) << name;
        // The winner leaves and everyone is back in a lobby before the next name, because the next
        // round creates rooms from there.
        for (auto* c : clients)
            if (c->inRoom()) c->leaveRoom();
        ASSERT_TRUE(h->pumpUntil([&] { return std::all_of(clients.begin(), clients.end(), [](auto* c) { return c->inLobby(); }); }));
    }
}

// A pool of two service threads shares the directory with a separate server, and each thread must
// count as a game server of its own.
TEST_F(DirectoryTest, EveryServiceThreadOfAProcessIsAGameServerOfTheDirectory) {
    server::EmbeddedServerOptions o;
    // These options carry the same Redis URL as the harness's servers, which puts the pool into
    // the same directory.
    o.directory = h->directoryOptions();
    std::string error;
    auto pool = server::ServiceThreads::startEnet(o, 2, &error, &h->log());
    ASSERT_TRUE(pool) << error;
    auto* g = h->addServer();
    ASSERT_TRUE(g);
    // The pool is not one of the harness's servers, so this asks g alone. It must see itself and
    // both threads, which makes 3.
    ASSERT_TRUE(h->waitForServers(3)) << "two threads and one other server";

    RoomClient& ann = h->addClient("Ann", g->address());
    ASSERT_TRUE(h->connectToLobby(ann));
    ASSERT_TRUE(ann.createRoom("Harbour", harbour()));
    ASSERT_TRUE(h->pumpUntil([&] { return ann.inRoom(); }));
    RoomClient& bob = h->addClient("Bob", pool->address());
    ASSERT_TRUE(h->connectToLobby(bob));
    ASSERT_TRUE(bob.createRoom("Quarry", harbour()));
    ASSERT_TRUE(h->pumpUntil([&] { return bob.inRoom(); }));
    // Ann already gives g a load of 1, so Quarry has no reason to leave the thread Bob connected
    // to.
    EXPECT_EQ(bob.serverAddress(), pool->address()) << "the entry thread had no players";

    // Joins cross in both directions, between the process's threads and the other server.
    RoomClient& cat = h->addClient("Cat", pool->address());
    RoomClient& dan = h->addClient("Dan", g->address());
    ASSERT_TRUE(h->connectToLobby(cat) && h->connectToLobby(dan));
    // Each client has to see the room that lives on the other side before joining it by name.
    ASSERT_TRUE(h->pumpUntil([&] { return listed(cat, "Harbour") && listed(dan, "Quarry"); }));
    ASSERT_TRUE(cat.joinRoom("Harbour") && dan.joinRoom("Quarry"));
    ASSERT_TRUE(h->pumpUntil([&] { return cat.inRoom() && dan.inRoom(); }));
    EXPECT_EQ(cat.serverAddress(), g->address());
    EXPECT_EQ(dan.serverAddress(), pool->address());
    // The harness stops only the servers it added itself, so the pool is stopped here.
    pool->stop();
}

TEST_F(DirectoryTest, AKilledServersRoomsVanishAfterTheTimeToLiveAndItsClientsAreDisconnected) {
    auto* g1 = h->addServer();
    ASSERT_TRUE(g1);
    std::string error;
    // This server runs as its own process because SIGKILL on an in-process one would end the test
    // too. Port 0 lets the system choose, and the address is read from what the server prints.
    auto doomed = ServerProcess::start({"--port", "0", "--bind", "127.0.0.1", "--threads", "2", "--directory", redis->url(),
                                        "--directory-ttl", "1", "--log-level", "warning"},
                                       &error);
    ASSERT_TRUE(doomed) << error;
    RoomClient& a = h->addClient("Ann", g1->address());
    RoomClient& b = h->addClient("Bob", doomed->address());
    Recorder rb(b);
    ASSERT_TRUE(h->connectToLobby(a));
    ASSERT_TRUE(h->connectToLobby(b));
    ASSERT_TRUE(b.createRoom("Doomed", harbour()));
    ASSERT_TRUE(h->pumpUntil([&] { return b.inRoom(); }));
    // Ann must have seen the room first, or its absence later would prove nothing.
    ASSERT_TRUE(h->pumpUntil([&] { return listed(a, "Doomed") != nullptr; }));

    doomed->kill();
    // A killed server says no goodbye, so Bob's client finds out by the connection timing out.
    ASSERT_TRUE(h->pumpUntil([&] { return b.state() == ClientState::Disconnected; }, 15.0));
    EXPECT_TRUE(rb.has("disconnected:connection lost"));
    EXPECT_TRUE(h->pumpUntil([&] { return listed(a, "Doomed") == nullptr; }, 10.0))
        << "the dead server's room drops out of the lobby when its entry expires";
    // Subscribed only now, so the recorder holds nothing but what follows the join.
    Recorder ra(a);
    ASSERT_TRUE(a.joinRoom("Doomed"));
    ASSERT_TRUE(h->pumpUntil([&] { return ra.has("joinFailed"); }));
    EXPECT_TRUE(ra.has("joinFailed:room not found"));
}

// Redis is killed while one room is in use. Lobby requests must fail with a clear error, the room
// must carry on, and a new Redis must bring the service back.
TEST_F(DirectoryTest, RedisGoingAwayFailsLobbyWorkClearlyWhileRunningRoomsGoOn) {
    auto* g1 = h->addServer();
    auto* g2 = h->addServer();
    ASSERT_TRUE(g1 && g2);
    ASSERT_TRUE(h->waitForServers(2));
    RoomClient& a = h->addClient("Ann", g1->address());
    RoomClient& b = h->addClient("Bob", g2->address());
    RoomClient& c = h->addClient("Cat", g2->address());
    Recorder ra(a), rb(b), rc(c);
    ASSERT_TRUE(h->connectToLobby(a));
    ASSERT_TRUE(a.createRoom("Running", harbour()));
    ASSERT_TRUE(h->pumpUntil([&] { return a.inRoom(); }));
    ASSERT_TRUE(h->connectToLobby(b));
    ASSERT_TRUE(h->pumpUntil([&] { return listed(b, "Running") != nullptr; }));
    // Bob follows a redirect to g1, so both players of the room are on one server when Redis goes.
    // Cat stays in the lobby of g2.
    ASSERT_TRUE(b.joinRoom("Running"));
    ASSERT_TRUE(h->pumpUntil([&] { return b.inRoom(); }));
    ASSERT_TRUE(h->connectToLobby(c));

    int port = redis->port();
    redis->kill();
    // Both servers must have noticed the loss before the requests below, whose expected errors
    // depend on it.
    ASSERT_TRUE(h->pumpUntil([&] { return !g1->directory()->available() && !g2->directory()->available(); }));
    EXPECT_TRUE(h->log().contains(LogLevel::Warning, "is unavailable"));
    EXPECT_TRUE(h->pumpUntil([&] { return listed(c, "Running") == nullptr; }))
        << "what other servers hold is unknown without the directory";

    // Without the directory g2 can't tell whether another server holds this name, so the request
    // is refused.
    ASSERT_TRUE(c.createRoom("New", harbour()));
    ASSERT_TRUE(h->pumpUntil([&] { return rc.has("createFailed"); }));
    EXPECT_TRUE(rc.has("createFailed:service unavailable:the room directory is unavailable")) << rc.lines.back();
    ASSERT_TRUE(h->pumpUntil([&] { return c.inLobby(); }));
    // No such room was ever made, yet the answer is "service unavailable" and not "room not
    // found", since g2 can't know what other servers hold.
    ASSERT_TRUE(c.joinRoom("Elsewhere"));
    ASSERT_TRUE(h->pumpUntil([&] { return rc.has("joinFailed"); }));
    EXPECT_TRUE(rc.has("joinFailed:service unavailable:the room directory is unavailable")) << rc.lines.back();
    EXPECT_TRUE(h->log().contains(LogLevel::Warning, "failed: the room directory is unavailable"));

    // The running room does not notice.
    b.rpc(1, "StillHere", net::RpcTarget::Others);
    a.rpc(1, "MeToo", net::RpcTarget::Others);
    EXPECT_TRUE(h->pumpUntil([&] { return ra.has("rpc:StillHere") && rb.has("rpc:MeToo"); }));
    EXPECT_TRUE(a.inRoom() && b.inRoom());
    // The match is by prefix, so a disconnect for any reason would be caught.
    EXPECT_FALSE(rb.has("disconnected") || ra.has("disconnected"));

    // Back again: the running room is published again and the lobby works as before.
    std::string error;
    // The servers keep the URL they were created with, so the new Redis has to listen on the old
    // port.
    redis = RedisProcess::start(&error, port);
    ASSERT_TRUE(redis) << error;
    // The new Redis starts empty, with nothing saved and a new directory. Seeing the room again
    // shows that g1 has written its record anew.
    EXPECT_TRUE(h->pumpUntil([&] { return listed(c, "Running") != nullptr; }));
    // The name refused during the outage can be used now.
    ASSERT_TRUE(c.createRoom("New", harbour()));
    EXPECT_TRUE(h->pumpUntil([&] { return c.inRoom(); }));
}

}  // namespace
}  // namespace bm::test
