// The behaviours the game relies on, run over the in-memory transport and again over ENet on
// loopback with the same test bodies.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/server/NetHarness.h"

namespace bm::test {
namespace {

using net::ClientState;
using net::DisconnectReason;
using net::ErrorCode;
using net::PropertyTable;
using net::RoomClient;
using net::RoomOptions;
using net::RpcTarget;

// Everything a client reports, as lines in order of delivery.
struct Recorder {
    // Tests compare this list whole or look for single lines, so the wording built in the
    // constructor is part of what they check.
    std::vector<std::string> lines;
    std::vector<net::RpcEvent> rpcs;
    std::vector<net::StreamEvent> streams;
    std::vector<Subscription> subs;
    DisconnectReason disconnectReason = DisconnectReason::None;

    // Each callback captures `this`, so a Recorder must stay where it was built; a test that needs
    // several in a vector holds them by pointer. It sees just what happens after its construction,
    // so it is made before the client connects.
    explicit Recorder(RoomClient& c) {
        subs.push_back(c.connected.subscribe([this] { lines.push_back("connected"); }));
        subs.push_back(c.disconnected.subscribe([this](DisconnectReason r) {
            // Kept beside the text so that a test can compare the reason itself.
            disconnectReason = r;
            lines.push_back(std::string("disconnected:") + net::disconnectReasonName(r));
        }));
        subs.push_back(c.joinedLobby.subscribe([this] { lines.push_back("joinedLobby"); }));
        subs.push_back(c.createdRoom.subscribe([this] { lines.push_back("createdRoom"); }));
        subs.push_back(c.joinedRoom.subscribe([this] { lines.push_back("joinedRoom"); }));
        subs.push_back(c.leftRoom.subscribe([this] { lines.push_back("leftRoom"); }));
        subs.push_back(c.joinFailed.subscribe([this](ErrorCode code, const std::string& why) {
            lines.push_back(std::string("joinFailed:") + net::errorCodeName(code) + ":" + why);
        }));
        subs.push_back(c.createFailed.subscribe([this](ErrorCode code, const std::string& why) {
            lines.push_back(std::string("createFailed:") + net::errorCodeName(code) + ":" + why);
        }));
        subs.push_back(c.playerConnected.subscribe([this](PlayerRef p) { lines.push_back("playerConnected:" + p->nickname()); }));
        subs.push_back(c.playerDisconnected.subscribe([this](PlayerRef p) { lines.push_back("playerDisconnected:" + p->nickname()); }));
        subs.push_back(c.masterSwitched.subscribe([this](PlayerRef p) { lines.push_back("masterSwitched:" + p->nickname()); }));
        subs.push_back(c.roomPropertiesChanged.subscribe([this](const PropertyTable& t) {
            // One line for each changed key, in the table's order: a write of two keys gives two
            // lines.
            for (auto& [k, v] : t) lines.push_back("roomProp:" + k + "=" + valueToString(v));
        }));
        subs.push_back(c.playerPropertiesChanged.subscribe([this](PlayerRef p, const PropertyTable& t) {
            for (auto& [k, v] : t) lines.push_back("playerProp:" + p->nickname() + ":" + k + "=" + valueToString(v));
        }));
        subs.push_back(c.propertiesSetFailed.subscribe([this](std::int32_t target, const PropertyTable&) {
            lines.push_back("setFailed:" + std::to_string(target));
        }));
        subs.push_back(c.objectInstantiated.subscribe([this](const net::NetworkObject& o) {
            lines.push_back("instantiated:" + o.templateName + ":" + std::to_string(o.viewId));
        }));
        subs.push_back(c.objectDestroyed.subscribe([this](std::int32_t id) { lines.push_back("destroyed:" + std::to_string(id)); }));
        subs.push_back(c.rpcReceived.subscribe([this](const net::RpcEvent& e) {
            rpcs.push_back(e);
            std::string s = "rpc:" + e.method;
            for (auto& a : e.args) s += ":" + valueToString(a);
            lines.push_back(s);
        }));
        // Streams stay out of `lines`: their number depends on timing and would upset the
        // comparisons of whole lists.
        subs.push_back(c.streamReceived.subscribe([this](const net::StreamEvent& e) { streams.push_back(e); }));
    }
    // Matches the whole line; count() below matches the beginning.
    bool has(const std::string& line) const { return std::find(lines.begin(), lines.end(), line) != lines.end(); }
    // A prefix such as "rpc:" counts all calls, and "disconnected" does not match
    // "playerDisconnected:Bob", as the match starts at the first character. A full line used as
    // prefix also matches longer ones: "Kills=1" would count "Kills=10" too.
    std::size_t count(const std::string& prefix) const {
        return static_cast<std::size_t>(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
    }
};

// Four properties, of which three are listed in the lobby. "Secret" is left out so that tests can
// tell the lobby's view from the view inside the room.
RoomOptions lobbyOptions(int maxPlayers = 12) {
    RoomOptions o;
    o.customProperties = {{"MapName", std::string("Harbour")}, {"RoundDuration", 600}, {"GameMode", std::string("TDM")},
                          {"Secret", std::string("hidden")}};
    o.propsListedInLobby = {"MapName", "RoundDuration", "GameMode"};
    o.maxPlayers = maxPlayers;
    return o;
}

class RoomServiceTest : public ::testing::TestWithParam<TransportKind> {
protected:
    // Each test gets its own server, so room names such as "R" can be used again. The harness
    // lives in the fixture and outlives the recorders in a test's body, which refer to its
    // clients.
    void SetUp() override { h = NetHarness::create(GetParam()); }
    std::unique_ptr<NetHarness> h;
};

TEST_P(RoomServiceTest, ListCreateJoinAndLeave) {
    auto& a = h->addClient("Alice");
    auto& b = h->addClient("Bob");
    Recorder ra(a), rb(b);
    // Bob is in the lobby before the room exists, so he must learn of it through an update and not
    // just from the list he gets on entering.
    ASSERT_TRUE(h->connectToLobby(b));
    ASSERT_TRUE(h->createRoom(a, "Room Name 123", lobbyOptions(4)));
    // The creator is also told that it joined, after the creation. The whole list is compared, so
    // a repeated or extra callback fails as well.
    EXPECT_EQ(ra.lines, (std::vector<std::string>{"connected", "joinedLobby", "createdRoom", "joinedRoom"}));
    EXPECT_TRUE(a.isMasterClient());

    ASSERT_TRUE(h->pumpUntil([&] { return b.roomList().size() == 1; }));
    const net::RoomInfo& info = b.roomList()[0];
    EXPECT_EQ(info.name, "Room Name 123");
    // Compared as a whole table: "Secret" must be absent here, though Bob finds it below once he
    // is inside.
    EXPECT_EQ(info.customProperties, (PropertyTable{{"MapName", std::string("Harbour")}, {"RoundDuration", 600},
                                                    {"GameMode", std::string("TDM")}}));
    EXPECT_EQ(info.playerCount, 1);
    EXPECT_EQ(info.maxPlayers, 4);
    EXPECT_TRUE(info.isVisible);
    EXPECT_TRUE(info.isOpen);

    ASSERT_TRUE(h->joinRoom(b, info.name));
    EXPECT_FALSE(rb.has("createdRoom"));
    EXPECT_TRUE(rb.has("joinedRoom"));
    ASSERT_TRUE(h->pumpUntil([&] { return ra.has("playerConnected:Bob"); }));
    ASSERT_EQ(b.playerList().size(), 2u);
    EXPECT_EQ(b.playerList()[0]->nickname(), "Alice");
    // The second entry is the very object Bob has as his local player, not a copy with the same
    // name.
    EXPECT_EQ(b.playerList()[1], b.localPlayer());
    EXPECT_EQ(b.room()->properties.at("Secret"), Value(std::string("hidden")));  // all properties inside the room
    EXPECT_EQ(b.masterClient()->nickname(), "Alice");

    ASSERT_TRUE(b.leaveRoom());
    // Read before anything is pumped: leaving starts at once but ends only when the lobby is
    // reached again.
    EXPECT_EQ(b.state(), ClientState::Leaving);
    ASSERT_TRUE(h->pumpUntil([&] { return rb.has("leftRoom") && b.inLobby(); }));
    ASSERT_TRUE(h->pumpUntil([&] { return ra.has("playerDisconnected:Bob"); }));
    EXPECT_EQ(a.playerList().size(), 1u);
    // The room lives on with Alice in it, and the returning client gets a list with the lowered
    // count.
    ASSERT_TRUE(h->pumpUntil([&] { return b.roomList().size() == 1 && b.roomList()[0].playerCount == 1; }));
}

// The lobby asks to join and then sets the typed name: the joiner and everyone in the room end with
// that name, not the one the join request went out with.
TEST_P(RoomServiceTest, ANameSetRightAfterTheJoinRequestIsTheNameInTheRoom) {
    auto& a = h->addClient("Alice");
    // Joins without a name, so "Bob" can come only from the call made after the request.
    auto& b = h->addClient("");
    ASSERT_TRUE(h->createRoom(a, "Named", lobbyOptions(4)));
    ASSERT_TRUE(h->connectToLobby(b));
    // Not the harness's joinRoom(), which pumps until the client is inside and would leave no
    // moment between the request and the new name.
    ASSERT_TRUE(b.joinRoom("Named"));
    b.setNickname("Bob");
    ASSERT_TRUE(h->pumpUntil([&] { return b.inRoom(); }));
    EXPECT_EQ(b.localPlayer()->nickname(), "Bob");
    // Alice may see the joiner before she sees the name, so the name is waited for rather than
    // checked once.
    ASSERT_TRUE(h->pumpUntil([&] {
        for (const PlayerRef& p : a.playerList())
            if (p != a.localPlayer() && p->nickname() == "Bob") return true;
        return false;
    }));
}

// The lobby reconnects to refresh its list and reads the list at once: the rooms of the closing
// connection must not be offered, since a join on them cannot go out.
TEST_P(RoomServiceTest, AClosingConnectionListsNoRooms) {
    auto& a = h->addClient("Alice");
    auto& b = h->addClient("Bob");
    ASSERT_TRUE(h->createRoom(a, "Listed", lobbyOptions(4)));
    ASSERT_TRUE(h->connectToLobby(b));
    ASSERT_TRUE(h->pumpUntil([&] { return b.roomList().size() == 1; }));
    // Nothing is pumped between this and the next two checks: the list must be empty and a join
    // refused at once, while the connection is still closing.
    b.disconnect();
    EXPECT_TRUE(b.roomList().empty());
    EXPECT_FALSE(b.joinRoom("Listed"));
    ASSERT_TRUE(h->pumpUntil([&] { return b.state() == ClientState::Disconnected; }));
    // Connects again only after the old connection has fully ended. The list must then fill anew
    // from the server.
    ASSERT_TRUE(b.connect("v0.0.1"));
    ASSERT_TRUE(h->pumpUntil([&] { return b.inLobby() && b.roomList().size() == 1; }));
}

// One client meets four refusals in turn on the same connection. Each must bring exactly one
// callback, with its reason, and leave the client in the lobby ready for the next request.
TEST_P(RoomServiceTest, FailuresCarryTheirReason) {
    auto& a = h->addClient("Alice");
    auto& b = h->addClient("Bob");
    auto& c = h->addClient("Carol");
    Recorder rb(b);
    // With room for one player and Alice inside, this room is full, which gives the "1/1" in the
    // expected text.
    ASSERT_TRUE(h->createRoom(a, "Solo", lobbyOptions(1)));
    ASSERT_TRUE(h->connectToLobby(b));
    // A second creator, because Alice has to stay in "Solo" to keep it there and full.
    RoomClient& creator2 = h->addClient("Dave");
    RoomOptions closed = lobbyOptions();
    closed.isOpen = false;
    ASSERT_TRUE(h->createRoom(creator2, "Shut", closed));
    ASSERT_TRUE(h->connectToLobby(c));

    struct Case {
        std::string room;
        bool create;
        std::string expected;
    };
    std::vector<Case> cases = {
        {"Solo", true, "createFailed:room name taken:a room named 'Solo' already exists"},
        {"Nowhere", false, "joinFailed:room not found:room 'Nowhere' does not exist"},
        {"Solo", false, "joinFailed:room full:room 'Solo' is full (1/1)"},
        {"Shut", false, "joinFailed:room closed:room 'Shut' is closed"},
    };
    for (auto& tc : cases) {
        // Drops the lines of the connection or of the previous case, so that the comparison sees
        // the answer to this request alone.
        rb.lines.clear();
        // The request itself succeeds in all four cases; the refusal comes from the server later,
        // as a callback.
        ASSERT_TRUE(tc.create ? b.createRoom(tc.room, lobbyOptions()) : b.joinRoom(tc.room));
        ASSERT_TRUE(h->pumpUntil([&] { return !rb.lines.empty(); })) << tc.expected;
        EXPECT_EQ(rb.lines, std::vector<std::string>{tc.expected});
        EXPECT_EQ(b.state(), ClientState::JoinedLobby);
    }
}

TEST_P(RoomServiceTest, GameVersionsNeverSeeEachOther) {
    auto& a = h->addClient("Old");
    auto& b = h->addClient("New");
    Recorder rb(b);
    // Connected by hand to set the version: createRoom() then finds the client in the lobby and
    // does not connect it with the default one.
    ASSERT_TRUE(h->connectToLobby(a, "v0.0.1"));
    ASSERT_TRUE(h->createRoom(a, "Shared Name", lobbyOptions()));
    ASSERT_TRUE(h->connectToLobby(b, "v0.0.2"));
    // That something stays away cannot be waited for, so the pump runs a fixed time, long enough
    // for a list update to arrive.
    h->pumpFor(0.5);
    EXPECT_TRUE(b.roomList().empty());
    ASSERT_TRUE(b.joinRoom("Shared Name"));
    // Matches the beginning only, since the line goes on with the server's text.
    ASSERT_TRUE(h->pumpUntil([&] { return rb.count("joinFailed:room not found") == 1; }));
    // The same name is free in the other version.
    ASSERT_TRUE(b.createRoom("Shared Name", lobbyOptions()));
    // Bob gets into a room of his own although Alice's room of that name still exists: names need
    // to be unique only within one version.
    ASSERT_TRUE(h->pumpUntil([&] { return b.inRoom(); }));
}

TEST_P(RoomServiceTest, InvisibleRoomsAreUnlistedButJoinable) {
    auto& a = h->addClient("Alice");
    auto& b = h->addClient("Bob");
    RoomOptions hidden = lobbyOptions();
    hidden.isVisible = false;
    ASSERT_TRUE(h->createRoom(a, "Hidden", hidden));
    ASSERT_TRUE(h->connectToLobby(b));
    // Gives a wrongly sent listing time to arrive before the list is found empty.
    h->pumpFor(0.5);
    EXPECT_TRUE(b.roomList().empty());
    ASSERT_TRUE(h->joinRoom(b, "Hidden"));
}

TEST_P(RoomServiceTest, PropertyWritesChangeOnlyTheirKeysAndCheckAndSetDecidesOnce) {
    auto& a = h->addClient("Alice");
    auto& b = h->addClient("Bob");
    Recorder ra(a), rb(b);
    ASSERT_TRUE(h->createRoom(a, "R", lobbyOptions()));
    ASSERT_TRUE(h->joinRoom(b, "R"));

    // A write of one key keeps the others.
    ASSERT_TRUE(a.setRoomProperties({{"Team1Score", 0}}));
    EXPECT_EQ(a.room()->properties.at("Team1Score"), Value(0));  // the local cache changes at once
    // Waits for the key to appear at Bob, which also shows that the write has passed through the
    // server.
    ASSERT_TRUE(h->pumpUntil([&] { return b.room()->properties.count("Team1Score"); }));
    EXPECT_EQ(b.room()->properties.at("MapName"), Value(std::string("Harbour")));
    EXPECT_TRUE(rb.has("roomProp:Team1Score=0"));

    // Both raise the score from 0 at once: the server takes exactly one.
    PropertyTable expected{{"Team1Score", 0}};
    // No pumping between the two writes, so both go out while each client still holds the score 0,
    // and both expect that value.
    ASSERT_TRUE(a.setRoomProperties({{"Team1Score", 1}}, &expected));
    ASSERT_TRUE(b.setRoomProperties({{"Team1Score", 1}}, &expected));
    // Which of the two loses depends on the order of arrival, so the failures of both are added
    // up.
    ASSERT_TRUE(h->pumpUntil([&] { return ra.count("setFailed") + rb.count("setFailed") == 1; }));
    // Time for a second, wrong refusal to show up; the check before it would already be content
    // with the first.
    h->pumpFor(0.2);
    EXPECT_EQ(ra.count("setFailed") + rb.count("setFailed"), 1u);
    // Both wrote 1, so the values show only that the caches agree. That just one write was taken
    // is proved by the count of failures. If both were taken, the count would be 0.
    EXPECT_EQ(a.room()->properties.at("Team1Score"), Value(1));
    EXPECT_EQ(b.room()->properties.at("Team1Score"), Value(1));

    // A CAS on an absent key: NoValue expects absence.
    PropertyTable absent{{"Flag", NoValue{}}};
    ASSERT_TRUE(a.setRoomProperties({{"Flag", true}}, &absent));
    ASSERT_TRUE(h->pumpUntil([&] { return b.room()->properties.count("Flag"); }));

    // Player tables: own writes reach everyone; another player's table is refused locally.
    ASSERT_TRUE(b.setPlayerProperties(b.localPlayer(), {{"TeamName", std::string("Team Red")}, {"Kills", 0}}));
    // Writes "Kills" alone; the team name from the write before must survive it, which is checked
    // at Alice's end.
    ASSERT_TRUE(b.setPlayerProperties(b.localPlayer(), {{"Kills", 1}}));
    // Each client has its own objects for the players, so Alice looks Bob up by his actor number.
    ASSERT_TRUE(h->pumpUntil([&] { return a.player(b.localPlayer()->actorNumber())->property("Kills") == Value(1); }));
    EXPECT_EQ(a.player(b.localPlayer()->actorNumber())->property("TeamName"), Value(std::string("Team Red")));
    // Refused on the calling side: the return value is false without any pumping.
    EXPECT_FALSE(a.setPlayerProperties(a.player(b.localPlayer()->actorNumber()), {{"Kills", 99}}));
    // The writer's own change callback came once, not again for the server's echo.
    h->pumpFor(0.2);
    // The earlier "Kills=0" is a different line, so an echo reported again would make this 2.
    EXPECT_EQ(rb.count("playerProp:Bob:Kills=1"), 1u);
}

TEST_P(RoomServiceTest, ConcurrentPlainWritesEndAlike) {
    auto& a = h->addClient("Alice");
    auto& b = h->addClient("Bob");
    ASSERT_TRUE(h->createRoom(a, "R", lobbyOptions()));
    ASSERT_TRUE(h->joinRoom(b, "R"));
    // Neither write names an expected value, and nothing is pumped between them, so they compete
    // at the server.
    ASSERT_TRUE(a.setRoomProperties({{"Team2Score", 5}}));
    ASSERT_TRUE(b.setRoomProperties({{"Team2Score", 7}}));
    h->pumpFor(0.5);
    // The winner is left open, since the order of arrival is not fixed over UDP. What must not
    // happen is that each client keeps its own write, Alice 5 and Bob 7.
    EXPECT_EQ(a.room()->properties.at("Team2Score"), b.room()->properties.at("Team2Score"));
}

TEST_P(RoomServiceTest, MasterPassesToTheOldestRemainingPlayer) {
    auto& a = h->addClient("Alice");
    auto& b = h->addClient("Bob");
    auto& c = h->addClient("Carol");
    Recorder rb(b), rc(c);
    ASSERT_TRUE(h->createRoom(a, "R", lobbyOptions()));
    // joinRoom() returns once the client is inside, so the order of arrival is fixed: Alice, Bob,
    // Carol. The hand-over depends on it.
    ASSERT_TRUE(h->joinRoom(b, "R"));
    ASSERT_TRUE(h->joinRoom(c, "R"));
    ASSERT_TRUE(a.leaveRoom());
    ASSERT_TRUE(h->pumpUntil([&] { return rb.has("masterSwitched:Bob") && rc.has("masterSwitched:Bob"); }));
    EXPECT_TRUE(b.isMasterClient());
    EXPECT_FALSE(c.isMasterClient());
    // The master is the same object as the entry in the player list, so both ways of asking agree.
    EXPECT_EQ(c.masterClient(), c.player(b.localPlayer()->actorNumber()));
    EXPECT_TRUE(c.masterClient()->isMasterClient());
    // Departure comes before the hand-over.
    auto left = std::find(rc.lines.begin(), rc.lines.end(), "playerDisconnected:Alice");
    auto switched = std::find(rc.lines.begin(), rc.lines.end(), "masterSwitched:Bob");
    // A missing departure would give end(), which does not come before the hand-over, so this
    // fails in that case too. The hand-over itself is known to be there from the wait above.
    EXPECT_LT(left, switched);
}

TEST_P(RoomServiceTest, LateJoinerGetsPropertiesAndEveryLiveObject) {
    auto& a = h->addClient("Alice");
    auto& b = h->addClient("Bob");
    Recorder rb(b);
    ASSERT_TRUE(h->createRoom(a, "R", lobbyOptions()));
    ASSERT_TRUE(a.setRoomProperties({{"RefTime", 12.5f}}));
    ASSERT_TRUE(a.setPlayerProperties(a.localPlayer(), {{"TeamName", std::string("Team Blue")}}));
    // The last argument is data that travels with the creation; Bob must find both values, the
    // string and the number, on the object.
    std::int32_t keep = a.instantiate("PlayerBlue", Vector3(1, 2, 3), Quaternion(0, 0, 0, 1), 0, {std::string("extra"), 7});
    std::int32_t gone = a.instantiate("Crate", Vector3(), Quaternion(0, 0, 0, 1));
    // Zero stands for no object, so a refused creation is caught here and not in the checks much
    // further down.
    ASSERT_NE(keep, 0);
    ASSERT_NE(gone, 0);
    // Ten values; index 8, "MK16", is the one read back at the end.
    std::vector<Value> state = {Vector3(4, 5, 6), Quaternion(0, 0, 0, 1), std::string("Alice"), Vector3(4, 6, 6),
                                Quaternion(0, 0, 0, 1), std::string("Team Blue"), std::string("idle"),
                                std::string("Null"), std::string("MK16"), std::string("Walking")};
    // The pauses keep the steps apart: the creation reaches the server before the stream for it,
    // and the stream before the other object is destroyed.
    h->pumpFor(0.1);
    ASSERT_TRUE(a.sendStream(keep, state));
    h->pumpFor(0.1);
    ASSERT_TRUE(a.destroy(gone));
    h->pumpFor(0.2);

    ASSERT_TRUE(h->joinRoom(b, "R"));
    EXPECT_EQ(b.room()->properties.at("RefTime"), Value(12.5f));
    PlayerRef alice = b.player(a.localPlayer()->actorNumber());
    ASSERT_TRUE(alice);
    EXPECT_EQ(alice->property("TeamName"), Value(std::string("Team Blue")));
    // Alice sends the state just once, before Bob is in the room, so what he receives must be that
    // earlier state and not a fresh update.
    ASSERT_TRUE(h->pumpUntil([&] { return !rb.streams.empty(); }));
    // One creation, not two: the destroyed crate is not replayed as a creation followed by a
    // destruction.
    EXPECT_EQ(rb.count("instantiated:"), 1u);
    const net::NetworkObject* o = b.object(keep);
    ASSERT_TRUE(o);
    EXPECT_EQ(o->owner, alice);
    EXPECT_EQ(o->templateName, "PlayerBlue");
    // Still the position given at creation. The streamed position (4, 5, 6) arrives as a stream
    // event and does not change this field.
    EXPECT_EQ(o->position, Vector3(1, 2, 3));
    EXPECT_EQ(o->data, (std::vector<Value>{std::string("extra"), 7}));
    EXPECT_EQ(b.object(gone), nullptr);
    EXPECT_EQ(rb.streams.back().viewId, keep);
    EXPECT_EQ(rb.streams.back().values[8], Value(std::string("MK16")));
    EXPECT_EQ(rb.streams.back().sender, alice);
}

TEST_P(RoomServiceTest, ALateJoinerGetsTheKeptCallsOfLiveObjectsRightAfterTheirCreation) {
    auto& a = h->addClient("Alice");
    auto& b = h->addClient("Bob");
    auto& c = h->addClient("Carol");
    auto& d = h->addClient("Dave");
    Recorder rb(b), rc(c), rd(d);
    ASSERT_TRUE(h->createRoom(a, "R", lobbyOptions()));
    ASSERT_TRUE(h->joinRoom(b, "R"));
    std::int32_t alive = a.instantiate("PlayerBlue", Vector3(), Quaternion(0, 0, 0, 1));
    std::int32_t gone = a.instantiate("PlayerBlue", Vector3(), Quaternion(0, 0, 0, 1));
    // Bob is about to call on both objects, so he must have them first.
    ASSERT_TRUE(h->pumpUntil([&] { return b.object(alive) && b.object(gone); }));
    // Kept for later joiners; the chat message to All that follows is not, which is why Carol sees
    // no trace of it.
    ASSERT_TRUE(b.rpc(alive, "DoDamage", RpcTarget::AllBuffered, {30.0f, b.localPlayer()}));
    ASSERT_TRUE(b.rpc(alive, "SendChatMessage", RpcTarget::All, {std::string(" hi"), std::string("")}));
    // Calls of two clients reach the server in no fixed order over UDP: Alice calls once Bob's
    // calls have come back to him, so the server has taken them first.
    ASSERT_TRUE(h->pumpUntil([&] { return rb.count("rpc:") == 2; }));
    ASSERT_TRUE(a.rpc(alive, "DoDamage", RpcTarget::AllBuffered, {20.0f, a.localPlayer()}));
    // A kept call on the second object. It must disappear with that object, so the value 99 may
    // not reach Carol.
    ASSERT_TRUE(b.rpc(gone, "DoDamage", RpcTarget::AllBuffered, {99.0f, b.localPlayer()}));
    // A kept call reaches everybody now as a call to All does, the caller too.
    ASSERT_TRUE(h->pumpUntil([&] { return rb.count("rpc:") == 4; }));
    ASSERT_TRUE(a.destroy(gone));
    // Lets the destruction reach the server before Carol joins.
    h->pumpFor(0.2);

    ASSERT_TRUE(h->joinRoom(c, "R"));
    ASSERT_TRUE(h->pumpUntil([&] { return rc.count("rpc:") == 2; }));
    // Time for a call that should not come, such as the chat message, before the lines are
    // counted.
    h->pumpFor(0.2);
    const std::string created = "instantiated:PlayerBlue:" + std::to_string(alive);
    auto at = std::find(rc.lines.begin(), rc.lines.end(), created);
    ASSERT_NE(at, rc.lines.end());
    // In the order the server took them, after the creation and with their callers.
    ASSERT_EQ(std::distance(at, rc.lines.end()), 3);
    // Puts value, caller and object into one text, so one comparison covers all of them; the
    // damage 30.0f reads "30".
    auto kept = [](const net::RpcEvent& e) {
        return e.method + ":" + valueToString(e.args.at(0)) + ":" + e.sender->nickname() + ":" + std::to_string(e.viewId);
    };
    const std::string view = std::to_string(alive);
    EXPECT_EQ(kept(rc.rpcs.at(0)), "DoDamage:30:Bob:" + view);
    EXPECT_EQ(kept(rc.rpcs.at(1)), "DoDamage:20:Alice:" + view);

    // The calls of a player who left are kept no longer.
    ASSERT_TRUE(b.leaveRoom());
    // Bob's departure must be known to the server before Dave joins, or Dave could still be sent
    // Bob's call.
    h->pumpFor(0.2);
    ASSERT_TRUE(h->joinRoom(d, "R"));
    ASSERT_TRUE(h->pumpUntil([&] { return d.object(alive) != nullptr; }));
    h->pumpFor(0.2);
    // The object belongs to Alice and stays, along with her own call. Of the two that Carol
    // received only Bob's is gone.
    ASSERT_EQ(rd.rpcs.size(), 1u);
    EXPECT_EQ(kept(rd.rpcs[0]), "DoDamage:20:Alice:" + view);
}

TEST_P(RoomServiceTest, AnOwnersObjectsVanishEverywhereWhenItLeaves) {
    auto& a = h->addClient("Alice");
    auto& b = h->addClient("Bob");
    auto& c = h->addClient("Carol");
    Recorder ra(a), rc(c);
    ASSERT_TRUE(h->createRoom(a, "R", lobbyOptions()));
    ASSERT_TRUE(h->joinRoom(b, "R"));
    ASSERT_TRUE(h->joinRoom(c, "R"));
    // Bob owns two objects and Alice one, so the test shows both that all of the leaver's objects
    // go and that another owner's stays.
    std::int32_t v1 = b.instantiate("PlayerRed", Vector3(), Quaternion(0, 0, 0, 1));
    std::int32_t v2 = b.instantiate("Grenade", Vector3(), Quaternion(0, 0, 0, 1));
    std::int32_t mine = a.instantiate("PlayerBlue", Vector3(), Quaternion(0, 0, 0, 1));
    ASSERT_TRUE(h->pumpUntil([&] { return a.object(v2) && c.object(v2) && c.object(mine); }));
    ASSERT_TRUE(b.leaveRoom());
    // Nothing is pumped between this wait and the checks below, so the destructions must have been
    // delivered by the time the departure is.
    ASSERT_TRUE(h->pumpUntil([&] { return ra.has("playerDisconnected:Bob") && rc.has("playerDisconnected:Bob"); }));
    for (auto* r : {&ra, &rc}) {
        EXPECT_TRUE(r->has("destroyed:" + std::to_string(v1)));
        EXPECT_TRUE(r->has("destroyed:" + std::to_string(v2)));
    }
    EXPECT_EQ(a.object(v1), nullptr);
    EXPECT_EQ(c.object(v2), nullptr);
    EXPECT_NE(c.object(mine), nullptr);
}

TEST_P(RoomServiceTest, CallsReachAllOthersOrMaster) {
    auto& a = h->addClient("Alice");
    auto& b = h->addClient("Bob");
    auto& c = h->addClient("Carol");
    Recorder ra(a), rb(b), rc(c);
    ASSERT_TRUE(h->createRoom(a, "R", lobbyOptions()));
    ASSERT_TRUE(h->joinRoom(b, "R"));
    ASSERT_TRUE(h->joinRoom(c, "R"));
    std::int32_t view = b.instantiate("PlayerRed", Vector3(), Quaternion(0, 0, 0, 1));
    ASSERT_TRUE(h->pumpUntil([&] { return a.object(view) && c.object(view); }));

    ASSERT_TRUE(b.rpc(view, "SendChatMessage", RpcTarget::All, {std::string(" hi"), std::string("Team Red")}));
    ASSERT_TRUE(b.rpc(view, "SyncWeaponsRPC", RpcTarget::Others, {std::string("syncShotGun"), 8.0f}));
    ASSERT_TRUE(b.rpc(view, "ToMaster", RpcTarget::MasterClient, {}));
    // To All reaches three clients, to Others Alice and Carol, to the master Alice alone: three
    // calls for her, two for Carol and one for Bob, the caller.
    ASSERT_TRUE(h->pumpUntil([&] { return ra.rpcs.size() == 3 && rc.rpcs.size() == 2; }));
    // Lets a surplus call arrive, so that the counts below are final and not just reached.
    h->pumpFor(0.2);
    // The caller gets his own call to All as well, and it is the last thing he hears: the two
    // later calls must not come back to him.
    EXPECT_EQ(rb.lines.back(), "rpc:SendChatMessage: hi:Team Red");
    EXPECT_EQ(rb.rpcs.size(), 1u);
    EXPECT_EQ(ra.count("rpc:"), 3u);
    EXPECT_TRUE(ra.has("rpc:SyncWeaponsRPC:syncShotGun:8"));
    EXPECT_TRUE(ra.has("rpc:ToMaster"));
    EXPECT_EQ(rc.count("rpc:"), 2u);
    EXPECT_FALSE(rc.has("rpc:ToMaster"));
    // The sender is given as the receiver's own object for Bob, found under his actor number.
    EXPECT_EQ(ra.rpcs[0].sender, a.player(b.localPlayer()->actorNumber()));
}

TEST_P(RoomServiceTest, PlayerArgumentsArriveAsTheReceiversOwnObjects) {
    auto& a = h->addClient("Alice");
    auto& b = h->addClient("Bob");
    auto& c = h->addClient("Carol");
    Recorder ra(a), rb(b), rc(c);
    ASSERT_TRUE(h->createRoom(a, "R", lobbyOptions()));
    ASSERT_TRUE(h->joinRoom(b, "R"));
    ASSERT_TRUE(h->joinRoom(c, "R"));
    std::int32_t victim = a.instantiate("PlayerBlue", Vector3(), Quaternion(0, 0, 0, 1));
    ASSERT_TRUE(h->pumpUntil([&] { return b.object(victim) && c.object(victim); }));
    // Bob hits Alice's copy and names himself as the attacker.
    ASSERT_TRUE(b.rpc(victim, "DoDamage", RpcTarget::All, {25.0f, b.localPlayer()}));
    // Waits for all three, the caller included, since each resolves the player argument for
    // itself.
    ASSERT_TRUE(h->pumpUntil([&] { return ra.rpcs.size() == 1 && rb.rpcs.size() == 1 && rc.rpcs.size() == 1; }));
    std::int32_t bob = b.localPlayer()->actorNumber();
    // Compared as references: the argument must be the entry in Alice's player list, not a new
    // object for the same player.
    EXPECT_EQ(valueAs<PlayerRef>(ra.rpcs[0].args[1]).value(), a.player(bob));
    EXPECT_EQ(valueAs<PlayerRef>(rc.rpcs[0].args[1]).value(), c.player(bob));
    // For the caller the same argument is his local player, so code that asks "was it me" works on
    // every client.
    EXPECT_EQ(valueAs<PlayerRef>(rb.rpcs[0].args[1]).value(), b.localPlayer());
    // Alice owns the object that was hit, but the argument names the attacker; it must not turn
    // into the receiver.
    EXPECT_NE(valueAs<PlayerRef>(ra.rpcs[0].args[1]).value(), a.localPlayer());
    EXPECT_EQ(valueAs<float>(ra.rpcs[0].args[0]).value(), 25.0f);
}

TEST_P(RoomServiceTest, APausedClientGetsEverythingInOrderAfterResuming) {
    auto& a = h->addClient("Alice");
    auto& b = h->addClient("Bob");
    Recorder rb(b);
    ASSERT_TRUE(h->createRoom(a, "R", lobbyOptions()));
    ASSERT_TRUE(h->joinRoom(b, "R"));
    std::int32_t view = a.instantiate("PlayerBlue", Vector3(), Quaternion(0, 0, 0, 1));
    ASSERT_TRUE(h->pumpUntil([&] { return b.object(view); }));
    // Forgets the setup, so that the final list can be compared whole with what was sent.
    rb.lines.clear();

    // Bob is still pumped while his queue stands still, so messages keep arriving and are held.
    b.setMessageQueueRunning(false);
    std::vector<std::string> sent;
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(a.rpc(view, "networkAddMessage", RpcTarget::Others, {std::to_string(i)}));
        sent.push_back("rpc:networkAddMessage:" + std::to_string(i));
        // A property change goes out after the eleventh call. With the creation at the end, three
        // kinds of messages are mixed, and their order must hold across the kinds, not just among
        // the calls.
        if (i == 10) {
            ASSERT_TRUE(a.setRoomProperties({{"RefTime", 3.0f}}));
            sent.push_back("roomProp:RefTime=3");
        }
        h->pumpFor(0.02);
    }
    std::int32_t later = a.instantiate("Crate", Vector3(), Quaternion(0, 0, 0, 1));
    sent.push_back("instantiated:Crate:" + std::to_string(later));
    h->pumpFor(0.5);
    EXPECT_TRUE(rb.lines.empty());
    EXPECT_EQ(b.object(later), nullptr);  // state is applied when delivered
    // The messages have arrived and wait; without this check an empty list could also mean that
    // nothing had reached him.
    EXPECT_GT(b.heldMessages(), 0u);

    b.setMessageQueueRunning(true);
    h->pumpFor(0.1);
    // Twenty calls, one property and one creation: 22 lines, each once and in the order sent.
    EXPECT_EQ(rb.lines, sent);
}

TEST_P(RoomServiceTest, ServerTimeAgreesBetweenClients) {
    auto& a = h->addClient("Alice");
    auto& b = h->addClient("Bob");
    ASSERT_TRUE(h->connectToLobby(a));
    ASSERT_TRUE(h->connectToLobby(b));
    h->pumpFor(2.5);  // a few clock exchanges
    // Both clocks are read with no pumping between them, so any difference comes from how each
    // client estimates the server's time.
    double ta = a.serverTime();
    double tb = b.serverTime();
    EXPECT_GT(ta, 0.0);
    EXPECT_NEAR(ta, tb, 0.005);
    EXPECT_GE(a.roundTripTime(), 0);
    if (h->kind() == TransportKind::InMemory) {
        // Two 10 ms trips plus up to a 5 ms step at each end.
        EXPECT_GE(a.roundTripTime(), 20);
        EXPECT_LE(a.roundTripTime(), 35);
    }
}

TEST_P(RoomServiceTest, EveryClientHearsWhenTheServerStops) {
    // The three cover different situations: the creator of a room, a player who joined it, and a
    // client that stays in the lobby.
    std::vector<RoomClient*> cs = {&h->addClient("A"), &h->addClient("B"), &h->addClient("C")};
    std::vector<std::unique_ptr<Recorder>> rs;
    for (auto* c : cs) rs.push_back(std::make_unique<Recorder>(*c));
    ASSERT_TRUE(h->createRoom(*cs[0], "R", lobbyOptions()));
    ASSERT_TRUE(h->joinRoom(*cs[1], "R"));
    ASSERT_TRUE(h->connectToLobby(*cs[2]));
    h->stopServer();
    // The line ends with the reason, so it is counted by its beginning. Each client must report
    // the end once.
    ASSERT_TRUE(h->pumpUntil([&] {
        return std::all_of(rs.begin(), rs.end(), [](auto& r) { return r->count("disconnected") == 1; });
    }));
    for (auto& r : rs) EXPECT_EQ(r->disconnectReason, DisconnectReason::ServerShutdown);
    for (auto* c : cs) EXPECT_EQ(c->state(), ClientState::Disconnected);
}

TEST_P(RoomServiceTest, StreamsCarryLatestStateAndStringChanges) {
    auto& a = h->addClient("Alice");
    auto& b = h->addClient("Bob");
    Recorder rb(b);
    ASSERT_TRUE(h->createRoom(a, "R", lobbyOptions()));
    ASSERT_TRUE(h->joinRoom(b, "R"));
    std::int32_t view = a.instantiate("PlayerBlue", Vector3(), Quaternion(0, 0, 0, 1));
    ASSERT_TRUE(h->pumpUntil([&] { return b.object(view); }));
    std::string clip = "idle";
    // Thirty updates 50 ms apart; the string changes halfway while the position changes every
    // time, so a receiver must keep the one and follow the other.
    for (int i = 0; i < 30; ++i) {
        if (i == 15) clip = "run";
        ASSERT_TRUE(a.sendStream(view, {Vector3(static_cast<float>(i), 0, 0), std::string(clip)}));
        h->pumpFor(0.05);
    }
    // Intermediate updates may be missing, so the test waits for the last position and does not
    // count what came.
    ASSERT_TRUE(h->pumpUntil([&] { return !rb.streams.empty() && rb.streams.back().values[0] == Value(Vector3(29, 0, 0)); }));
    EXPECT_EQ(rb.streams.back().values[1], Value(std::string("run")));
    EXPECT_FALSE(a.sendStream(view + 1, {1}));  // not an own view
}

TEST_P(RoomServiceTest, LostStreamUpdatesNeverLeaveAStaleString) {
    // setLoss() does nothing on the ENet harness, so the test would pass there without having lost
    // a packet.
    if (h->kind() != TransportKind::InMemory) GTEST_SKIP() << "loopback loses nothing on demand";
    auto& a = h->addClient("Alice");
    auto& b = h->addClient("Bob");
    Recorder rb(b);
    ASSERT_TRUE(h->createRoom(a, "R", lobbyOptions()));
    ASSERT_TRUE(h->joinRoom(b, "R"));
    std::int32_t view = a.instantiate("PlayerBlue", Vector3(), Quaternion(0, 0, 0, 1));
    ASSERT_TRUE(h->pumpUntil([&] { return b.object(view); }));
    // Switched on only after the object has reached Bob, so the loss falls on the stream updates.
    h->setLoss(0.4);
    const char* clips[] = {"idle", "walk", "run", "crouch"};
    for (int i = 0; i < 60; ++i) {
        // The clip changes every 7 updates: 0 to 6 are "idle", 7 to 13 "walk", and 28 is "idle"
        // again. The change itself is thus lost now and then, and the next update that arrives
        // must still bring the right clip.
        ASSERT_TRUE(a.sendStream(view, {Vector3(static_cast<float>(i), 0, 0), std::string(clips[(i / 7) % 4])}));
        h->pumpFor(0.05);
        // Whatever got through pairs each position with the clip that was current when it was sent.
        if (!rb.streams.empty()) {
            auto& v = rb.streams.back().values;
            // The x coordinate is the number of the update, so the receiver's value tells which
            // clip belonged to it. Update 15 gives 15 / 7 = 2, so "run".
            int sent = static_cast<int>(valueAs<Vector3>(v[0])->x);
            EXPECT_EQ(v[1], Value(std::string(clips[(sent / 7) % 4]))) << "update " << sent;
        }
    }
    h->setLoss(0.0);
    // 99 lies outside the 0 to 59 used above, so it cannot be mistaken for an earlier update still
    // under way.
    ASSERT_TRUE(a.sendStream(view, {Vector3(99, 0, 0), std::string("run")}));
    ASSERT_TRUE(h->pumpUntil([&] { return rb.streams.back().values[0] == Value(Vector3(99, 0, 0)); }));
    EXPECT_EQ(rb.streams.back().values[1], Value(std::string("run")));
}

TEST_P(RoomServiceTest, KeepAliveInTheBackground) {
    auto& a = h->addClient("Alice");
    Recorder ra(a);
    ASSERT_TRUE(h->connectToLobby(a));
    a.setApplicationPaused(true);
    // A short stay in the background; the client is still pumped and must keep its connection.
    h->pumpFor(1.0);
    a.setApplicationPaused(false);
    h->pumpFor(0.2);
    EXPECT_TRUE(a.isConnected());
    if (h->kind() != TransportKind::InMemory) return;  // the timeout itself needs the virtual clock
    a.setApplicationPaused(true);
    // Long enough for the client to give up its connection. On the virtual clock this is about
    // 9200 quick steps; over ENet it would be 46 real seconds.
    h->pumpFor(46.0);
    a.setApplicationPaused(false);
    ASSERT_TRUE(h->pumpUntil([&] { return ra.count("disconnected") == 1; }));
    // The reason must name the long pause, so that it can be told from a lost connection or a
    // stopped server.
    EXPECT_EQ(ra.disconnectReason, DisconnectReason::BackgroundTimeout);
}

// Each test body runs once per transport, and the transport's name ends the test's name, so a
// failure shows at once which one it concerns.
INSTANTIATE_TEST_SUITE_P(Transports, RoomServiceTest, ::testing::Values(TransportKind::InMemory, TransportKind::Enet),
                         [](const auto& info) { return transportName(info.param); });

}  // namespace
}  // namespace bm::test
