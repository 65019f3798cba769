// Several service threads in one process, over real UDP on loopback: clients come to the entry
// port and end up on the thread that holds their room, seeing what they would see on one server.
#include <gtest/gtest.h>

#include "server/ServiceThreads.h"
#include "tests/server/DirectoryHarness.h"

namespace bm::test {
namespace {

using net::RoomClient;

std::unique_ptr<server::ServiceThreads> startThreads(int n, Log* log) {
    server::EmbeddedServerOptions o;
    std::string error;
    auto pool = server::ServiceThreads::startEnet(o, n, &error, log);
    EXPECT_TRUE(pool) << error;
    return pool;
}

// The number of brakmoor_thread_rooms series of a metrics page equal to `rooms`.
int threadsWithRooms(const std::string& page, int rooms) {
    int n = 0;
    std::istringstream lines(page);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("brakmoor_thread_rooms{", 0) == 0 && line.substr(line.rfind(' ') + 1) == std::to_string(rooms)) ++n;
    return n;
}

TEST(ServiceThreadsTest, RoomsSpreadOverTheThreadsAndPlayersAreSentToTheirRoomsThread) {
    DirectoryHarness h("");
    auto pool = startThreads(3, &h.log());
    ASSERT_TRUE(pool);
    ASSERT_EQ(pool->size(), 3u);
    const std::string entry = pool->address();

    RoomClient& ann = h.addClient("Ann", entry);
    RoomClient& bob = h.addClient("Bob", entry);
    Recorder ra(ann), rb(bob);
    ASSERT_TRUE(h.connectToLobby(ann));
    ASSERT_TRUE(ann.createRoom("Harbour", harbour()));
    ASSERT_TRUE(h.pumpUntil([&] { return ann.inRoom(); })) << ra.lines.back() << " " << ann.lastError();
    EXPECT_EQ(ann.serverAddress(), entry) << "with every thread empty the entry keeps the room";

    ASSERT_TRUE(h.connectToLobby(bob));
    ASSERT_TRUE(bob.createRoom("Quarry", harbour()));
    ASSERT_TRUE(h.pumpUntil([&] { return bob.inRoom(); }));
    EXPECT_NE(bob.serverAddress(), entry) << "the second room goes to a thread with no players";
    EXPECT_EQ(rb.lines, (std::vector<std::string>{"connected", "joinedLobby", "createdRoom", "joinedRoom"}));
    EXPECT_TRUE(bob.isMasterClient());

    // A newcomer's lobby on the entry lists both threads' rooms, and a join reaches the right one.
    RoomClient& cat = h.addClient("Cat", entry);
    Recorder rc(cat);
    ASSERT_TRUE(h.connectToLobby(cat));
    ASSERT_TRUE(h.pumpUntil([&] { return listed(cat, "Harbour") && listed(cat, "Quarry"); }));
    EXPECT_EQ(listed(cat, "Quarry")->playerCount, 1);
    EXPECT_EQ(listed(cat, "Quarry")->customProperties.count("MapName"), 1u);
    ASSERT_TRUE(cat.joinRoom("Quarry"));
    ASSERT_TRUE(h.pumpUntil([&] { return cat.inRoom(); }));
    EXPECT_EQ(cat.serverAddress(), bob.serverAddress());
    EXPECT_EQ(rc.lines, (std::vector<std::string>{"connected", "joinedLobby", "joinedRoom"}));
    ASSERT_TRUE(h.pumpUntil([&] { return rb.has("playerConnected:Cat"); }));
    cat.rpc(1, "Wave", net::RpcTarget::Others);
    EXPECT_TRUE(h.pumpUntil([&] { return rb.has("rpc:Wave"); }));
    EXPECT_FALSE(ra.has("rpc:Wave")) << "a call stays in its room";

    // Names are unique across the threads: the taken name fails wherever the create is placed.
    RoomClient& dan = h.addClient("Dan", entry);
    Recorder rd(dan);
    ASSERT_TRUE(h.connectToLobby(dan));
    ASSERT_TRUE(dan.createRoom("Quarry", harbour()));
    ASSERT_TRUE(h.pumpUntil([&] { return rd.has("createFailed"); }));
    EXPECT_TRUE(rd.has("createFailed:room name taken")) << rd.lines.back();

    // The metrics add the threads up and show each.
    ASSERT_TRUE(h.pumpUntil([&] { return pool->prometheus().find("\nbrakmoor_players_in_rooms 3\n") != std::string::npos; }));
    const std::string page = pool->prometheus();
    EXPECT_NE(page.find("\nbrakmoor_rooms 2\n"), std::string::npos) << page;
    EXPECT_EQ(threadsWithRooms(page, 1), 2) << page;
    EXPECT_EQ(threadsWithRooms(page, 0), 1) << page;
    EXPECT_GE(pool->thread(0).metrics().redirects.load() + pool->thread(1).metrics().redirects.load() +
                  pool->thread(2).metrics().redirects.load(),
              3u);
    auto total = server::RelayHistogram::fromPrometheus(page);
    ASSERT_TRUE(total) << "a load run reads the total relay histogram as it reads one server's";

    // A room that empties leaves every thread's list.
    ASSERT_TRUE(bob.leaveRoom() && cat.leaveRoom());
    EXPECT_TRUE(h.pumpUntil([&] { return listed(dan, "Harbour") && !listed(dan, "Quarry"); }));
}

TEST(ServiceThreadsTest, DrainingTakesNoNewRoomOnAnyThreadWhileRunningRoomsStayJoinable) {
    DirectoryHarness h("");
    auto pool = startThreads(2, &h.log());
    ASSERT_TRUE(pool);
    const std::string entry = pool->address();
    RoomClient& ann = h.addClient("Ann", entry);
    RoomClient& bob = h.addClient("Bob", entry);
    ASSERT_TRUE(h.connectToLobby(ann) && h.connectToLobby(bob));
    ASSERT_TRUE(ann.createRoom("Harbour", harbour()) && bob.createRoom("Quarry", harbour()));
    ASSERT_TRUE(h.pumpUntil([&] { return ann.inRoom() && bob.inRoom(); }));
    EXPECT_NE(ann.serverAddress(), bob.serverAddress());

    pool->drain();
    RoomClient& cat = h.addClient("Cat", entry);
    Recorder rc(cat);
    ASSERT_TRUE(h.connectToLobby(cat));
    ASSERT_TRUE(cat.createRoom("Outpost", harbour()));
    ASSERT_TRUE(h.pumpUntil([&] { return rc.has("createFailed"); }));
    EXPECT_TRUE(rc.has("createFailed:service unavailable:the server is shutting down and takes no new rooms"))
        << rc.lines.back();
    ASSERT_TRUE(h.pumpUntil([&] { return cat.inLobby(); }));
    ASSERT_TRUE(cat.joinRoom("Quarry"));
    ASSERT_TRUE(h.pumpUntil([&] { return cat.inRoom(); }));
    EXPECT_EQ(cat.serverAddress(), bob.serverAddress());
    EXPECT_EQ(pool->rooms(), 2);
}

TEST(ServiceThreadsTest, TheProcessWideBudgetsAreSharedOutAndPortsMustExist) {
    server::ServerLimits l;  // the shares of the budget not yet filled in
    l.maxRooms = 10;
    server::ServerLimits third = server::ServiceThreads::share(l, 3);
    l.resolveBudget();
    EXPECT_EQ(third.maxRooms, 4u) << "rounded up: three threads hold at least the rooms one would";
    EXPECT_EQ(third.queueBytes, l.queueBytes / 3);
    EXPECT_EQ(third.roomsStateBytes, l.roomsStateBytes / 3);
    // What one client or one room may hold is the same on any thread.
    EXPECT_EQ(third.peerQueueBytes, l.peerQueueBytes);
    EXPECT_EQ(third.roomStateBytes, l.roomStateBytes);
    EXPECT_EQ(third.roomListBytes, l.roomListBytes);

    server::EmbeddedServerOptions o;
    o.port = 65534;
    std::string error;
    EXPECT_FALSE(server::ServiceThreads::startEnet(o, 3, &error));
    EXPECT_NE(error.find("ports 65534 to 65536 do not all exist"), std::string::npos) << error;
}

}  // namespace
}  // namespace bm::test
