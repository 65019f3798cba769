// Bad input: whatever a client sends, the server refuses what it cannot accept, counts it,
// disconnects the sender and keeps every room going.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

#include "platform/net/PacketBatch.h"
#include "platform/net/StreamEncoder.h"
#include "server/LogLimiter.h"
#include "tests/server/NetHarness.h"

namespace bm::test {
namespace {

using namespace bm::net;
using server::RejectKind;

// A hand-driven connection that speaks raw protocol bytes.
struct RawPeer {
    std::unique_ptr<Transport> t;
    // Set by connect() before the connection stands; sending has to wait until poll() has seen
    // Connected.
    PeerId peer = 0;
    bool connected = false;
    bool closed = false;
    // Kept in order of arrival and not cleared on disconnect, so a test can still read the reject
    // code once closed is true.
    std::vector<Packet> received;

    RawPeer(NetHarness& h) : t(h.rawTransport()) { peer = t->connect(h.serverAddress()); }
    // The flags and the received list change only here, so tests call it inside the pumpUntil
    // condition and once more before checking that a peer is still open.
    void poll() {
        std::vector<TransportEvent> ev;
        t->poll(ev, 0);
        for (auto& e : ev) {
            if (e.type == TransportEvent::Type::Connected) connected = true;
            else if (e.type == TransportEvent::Type::Disconnected) closed = true;
            else received.push_back(e.data);
        }
    }
    // Flushes after each message. Tests that need many messages to leave together use the
    // transport directly and flush once.
    void send(Bytes b, Channel c = Channel::Reliable, Delivery d = Delivery::Reliable) {
        t->send(peer, c, d, makePacket(std::move(b)));
        t->flush();
    }
    bool got(Op op) const {
        return std::any_of(received.begin(), received.end(), [&](const Packet& p) { return !p->empty() && (*p)[0] == static_cast<std::uint8_t>(op); });
    }
    // Byte 0 of a message is the operation and byte 1 of a Reject is its error code. The first
    // Reject counts, and None means that none has arrived.
    ErrorCode rejectCode() const {
        for (auto& p : received)
            if ((*p)[0] == static_cast<std::uint8_t>(Op::Reject)) return static_cast<ErrorCode>((*p)[1]);
        return ErrorCode::None;
    }
    // Gives 0 both when no JoinedRoom has arrived and when it can't be decoded; callers treat 0 as
    // failure.
    std::int32_t actor() const {
        for (auto& p : received)
            if ((*p)[0] == static_cast<std::uint8_t>(Op::JoinedRoom)) {
                // The reader starts behind the operation byte, since the decoder expects the body
                // alone.
                ByteReader r(p->data() + 1, p->size() - 1);
                auto m = decodeJoinedRoom(r, CodecLimits{}, {});
                return m ? m->actor : 0;
            }
        return 0;
    }
};

// With its defaults this is a greeting the server accepts, so a test that changes one argument
// knows what caused the refusal.
Bytes hello(std::uint8_t version = kProtocolVersion, std::string nick = "raw") {
    HelloMsg m;
    m.version = version;
    m.appId = "brakmoor";
    m.gameVersion = "v0.0.1";
    m.nickname = std::move(nick);
    return encodeHello(m);
}

// Each test starts from the same room "R": Alice created it and owns one object, Bob watches from
// the other side. Raw peers then misbehave against that room, once per transport.
class ServerValidationTest : public ::testing::TestWithParam<TransportKind> {
protected:
    void SetUp() override {
        h = NetHarness::create(GetParam());
        a = &h->addClient("Alice");
        b = &h->addClient("Bob");
        ASSERT_TRUE(h->createRoom(*a, "R"));
        ASSERT_TRUE(h->joinRoom(*b, "R"));
        view = a->instantiate("PlayerBlue", Vector3(), Quaternion(0, 0, 0, 1));
        // instantiate returns the id before others know of the object. Waiting for Bob's copy
        // makes sure the server has it too, so later cases hit an existing object and not a stale
        // id.
        ASSERT_TRUE(h->pumpUntil([&] { return b->object(view) != nullptr; }));
        bSub = b->rpcReceived.subscribe([this](const RpcEvent& e) { bCalls.push_back(e.method); });
    }
    // Without the greeting the peer is connected but unknown to the server, which is the state the
    // bad greeting cases need. The checks are EXPECT because ASSERT can't be used in a function
    // that returns a value.
    std::unique_ptr<RawPeer> connectRaw(bool greet) {
        auto p = std::make_unique<RawPeer>(*h);
        EXPECT_TRUE(h->pumpUntil([&] { p->poll(); return p->connected; }));
        if (greet) {
            p->send(hello());
            EXPECT_TRUE(h->pumpUntil([&] { p->poll(); return p->got(Op::Welcome); }));
        }
        return p;
    }
    // Makes the raw peer a full member of Alice's and Bob's room, so what follows is judged by its
    // rights and not by its being outside.
    std::unique_ptr<RawPeer> joinRaw() {
        auto p = connectRaw(true);
        p->send(encodeJoinRoom("R", {}));
        EXPECT_TRUE(h->pumpUntil([&] { p->poll(); return p->got(Op::JoinedRoom); }));
        return p;
    }
    // The room still works: a call from Alice reaches Bob.
    void expectRoomGoesOn(const std::string& method) {
        ASSERT_TRUE(a->inRoom());
        ASSERT_TRUE(b->inRoom());
        ASSERT_TRUE(a->rpc(view, method, RpcTarget::Others));
        // Compares the latest call only, so each use passes a method name of its own; a repeated
        // name could match an earlier call.
        EXPECT_TRUE(h->pumpUntil([&] { return !bCalls.empty() && bCalls.back() == method; })) << method;
    }

    std::unique_ptr<NetHarness> h;
    RoomClient* a = nullptr;
    RoomClient* b = nullptr;
    std::int32_t view = 0;
    std::vector<std::string> bCalls;
    // Declared last and so destroyed first, while bCalls and the harness its callback depends on
    // still exist.
    Subscription bSub;
};

TEST_P(ServerValidationTest, BadMessagesAreRefusedCountedAndTheRoomGoesOn) {
    // A valid create message loses its last 3 bytes, so decoding begins well and runs out of data
    // near the end.
    Bytes create = encodeCreateRoom("Other", RoomOptionsMsg{}, {{"MapName", std::string("Harbour")}}, {});
    create.resize(create.size() - 3);
    Bytes greeting = hello();
    struct Case {
        std::string name;
        // False sends the messages in place of the greeting, true sends them after a completed
        // one.
        bool greet;
        std::vector<Bytes> messages;
        RejectKind kind;
        ErrorCode code;
    };
    // The kind depends on what is wrong: a well-formed greeting with a 2000 character nickname is
    // Oversized, while one cut to 6 bytes is Malformed. The flood consists of 1500 valid time
    // requests, so nothing but their number can be the reason.
    std::vector<Case> cases = {
        {"random bytes instead of a greeting", false, {{0xde, 0xad, 0xbe, 0xef}}, RejectKind::Malformed, ErrorCode::MalformedMessage},
        {"empty message", false, {{}}, RejectKind::Malformed, ErrorCode::MalformedMessage},
        {"wrong protocol version", false, {hello(99)}, RejectKind::Version, ErrorCode::WrongProtocolVersion},
        {"truncated greeting", false, {Bytes(greeting.begin(), greeting.begin() + 6)}, RejectKind::Malformed, ErrorCode::MalformedMessage},
        {"oversized nickname", false, {hello(kProtocolVersion, std::string(2000, 'x'))}, RejectKind::Oversized, ErrorCode::LimitExceeded},
        {"unknown operation", true, {{200, 1, 2}}, RejectKind::Malformed, ErrorCode::MalformedMessage},
        {"a batch, which clients never send", true, {{PacketBatch::kTag, 2, 2, 0}}, RejectKind::Malformed,
         ErrorCode::MalformedMessage},
        {"truncated create", true, {create}, RejectKind::Malformed, ErrorCode::MalformedMessage},
        {"message over the size limit", true, {Bytes(9000, 2)}, RejectKind::Oversized, ErrorCode::LimitExceeded},
        {"flood", true, std::vector<Bytes>(1500, encodeTime(Op::TimeRequest, 1.0, 0)), RejectKind::Flood, ErrorCode::Flood},
        {"oversized chat line", true, {encodeRpc(1, RpcTarget::All, "SendChatMessage", {std::string(5000, 'y')})},
         RejectKind::Oversized, ErrorCode::LimitExceeded},
    };
    for (auto& c : cases) {
        // The counters run on through all cases of the test, so each case compares with the value
        // just before it.
        std::uint64_t before = h->metrics().rejectedCount(c.kind);
        auto p = connectRaw(c.greet);
        // Queues all messages and flushes once, so the flood arrives as a burst instead of being
        // spread over 1500 flushes.
        for (auto& m : c.messages) p->t->send(p->peer, Channel::Reliable, Delivery::Reliable, makePacket(m));
        p->t->flush();
        EXPECT_TRUE(h->pumpUntil([&] { p->poll(); return p->closed; })) << c.name;
        EXPECT_EQ(p->rejectCode(), c.code) << c.name;
        // Exactly one more, even for the flood: the connection is counted once, not once per
        // message over the limit.
        EXPECT_EQ(h->metrics().rejectedCount(c.kind), before + 1) << c.name;
    }
    expectRoomGoesOn("AfterBadInput");
    std::string text = h->metrics().prometheus();
    // The exported text must agree with the table above: one flood, one wrong version and six
    // malformed cases (random bytes, empty, cut greeting, unknown operation, batch, cut create).
    EXPECT_NE(text.find("brakmoor_rejected_total{reason=\"flood\"} 1"), std::string::npos) << text;
    EXPECT_NE(text.find("brakmoor_rejected_total{reason=\"version\"} 1"), std::string::npos);
    EXPECT_NE(text.find("brakmoor_rejected_total{reason=\"malformed\"} 6"), std::string::npos);
}

// These messages all decode correctly and come from a member of the room. What is refused is the
// sender's right to do it.
TEST_P(ServerValidationTest, ForbiddenOperationsDisconnectOnlyTheOffender) {
    std::int32_t alice = a->localPlayer()->actorNumber();
    StreamEncoder enc;
    Bytes stream = enc.encode(view, {Vector3(1, 2, 3)}).bytes;
    struct Case {
        std::string name;
        // Built late because the sender's actor number is known only after it has joined, and two
        // cases derive a view id from it.
        std::function<Bytes(std::int32_t self)> message;
        RejectKind kind;
    };
    std::vector<Case> cases = {
        {"writes another player's table", [&](std::int32_t) { return encodeSetProperties(alice, {{"Kills", 99}}, nullptr); },
         RejectKind::Forbidden},
        {"streams another player's object", [&](std::int32_t) { return stream; }, RejectKind::Forbidden},
        {"destroys another player's object", [&](std::int32_t) { return encodeViewId(Op::Destroy, view); }, RejectKind::Forbidden},
        {"creates an object in another range",
         [&](std::int32_t) {
             // View ids are handed out in blocks of kViewIdStride per actor, so Alice's number
             // times the stride plus 77 falls in her block, not in the sender's.
             return encodeInstantiate({alice * kViewIdStride + 77, 0, "PlayerBlue", Vector3(), Quaternion(0, 0, 0, 1), 0, {}}, false);
         },
         RejectKind::Forbidden},
        {"creates the same object twice",
         [&](std::int32_t self) {
             // This id is in the sender's own block, so the first copy is allowed and only its
             // repetition is forbidden.
             Bytes one = encodeInstantiate({self * kViewIdStride + 1, 0, "Crate", Vector3(), Quaternion(0, 0, 0, 1), 0, {}}, false);
             return one;
         },
         RejectKind::Forbidden},
    };
    for (auto& c : cases) {
        std::uint64_t before = h->metrics().rejectedCount(c.kind);
        auto p = joinRaw();
        std::int32_t self = p->actor();
        ASSERT_GT(self, 0);
        Bytes m = c.message(self);
        p->send(m);
        // The one case that needs two messages; the second is the offence.
        if (c.name == "creates the same object twice") p->send(m);
        EXPECT_TRUE(h->pumpUntil([&] { p->poll(); return p->closed; })) << c.name;
        EXPECT_EQ(p->rejectCode(), ErrorCode::Forbidden) << c.name;
        EXPECT_EQ(h->metrics().rejectedCount(c.kind), before + 1) << c.name;
        // The offender's departure reaches Alice and Bob later than its own disconnect, so this
        // waits for both. It also leaves the room clean for the next case.
        EXPECT_TRUE(h->pumpUntil([&] { return !a->player(self) && !b->player(self); })) << c.name;
    }
    // Alice's object has outlived the foreign destroy, and below, her table still has no "Kills":
    // the refused messages had no effect before their senders were closed.
    EXPECT_EQ(a->object(view) != nullptr, true);
    EXPECT_EQ(b->player(alice)->property("Kills"), Value(NoValue{}));
    expectRoomGoesOn("AfterForbidden");
}

// An honest client can send to an object while news of its removal is still on the way. Such
// messages therefore count as stale and cost nobody the connection, unlike a destroy aimed at an
// existing object of someone else.
TEST_P(ServerValidationTest, CallsAndStreamsToViewsThatAreGoneAreDroppedQuietly) {
    auto p = joinRaw();
    std::uint64_t before = h->metrics().staleDropped.load();
    p->send(encodeRpc(987654, RpcTarget::All, "DoDamage", {1.0f}));
    p->send(encodeViewId(Op::Destroy, 987654));
    // Both the call and the destroy name an id nobody created, and each adds one.
    ASSERT_TRUE(h->pumpUntil([&] { return h->metrics().staleDropped.load() == before + 2; }));
    p->poll();
    EXPECT_FALSE(p->closed);
    expectRoomGoesOn("AfterStale");
}

INSTANTIATE_TEST_SUITE_P(Transports, ServerValidationTest, ::testing::Values(TransportKind::InMemory, TransportKind::Enet),
                         [](const auto& info) { return transportName(info.param); });

// Straight into the server's handler: every prefix of every valid operation, without a network.
TEST(ServerDecoder, EveryTruncatedOperationIsRefused) {
    auto net = InMemoryNetwork::create();
    auto host = net->listen("s");
    server::RoomServer srv(*host, net->clock());
    // Gives the second room property write its optional expected values, so both encodings of that
    // operation are cut.
    PropertyTable expected{{"Team1Score", 0}};
    // Streams are left out: outside a room the server drops them unread (their truncations are
    // the stream decoder's tests).
    std::vector<Bytes> ops = {
        encodeCreateRoom("R", RoomOptionsMsg{12, true, true, {"MapName"}}, {{"MapName", std::string("Harbour")}}, {{"TeamName", std::string("Spectators")}}),
        encodeJoinRoom("R", {{"Kills", 0}}),
        encodeSetProperties(0, {{"RefTime", 1.5f}}, nullptr),
        encodeSetProperties(0, {{"Team1Score", 1}}, &expected),
        encodeInstantiate({100001, 0, "PlayerBlue", Vector3(1, 2, 3), Quaternion(0, 0, 0, 1), 0, {std::string("x")}}, false),
        encodeRpc(100001, RpcTarget::All, "DoDamage", {25.0f, 3}),
        encodeName(Op::SetNickname, "Bob"),
        encodeTime(Op::TimeRequest, 2.0, 0),
    };
    PeerId next = 1;
    std::uint64_t refused = 0;
    for (auto& op : ops) {
        // Runs from 1 to size - 1: an operation of 5 bytes yields prefixes of 1, 2, 3 and 4. The
        // complete message is left out because it is valid.
        for (std::size_t n = 1; n < op.size(); ++n) {
            // A refused peer is gone, so each prefix needs a fresh id.
            PeerId id = next++;
            srv.handle({TransportEvent::Type::Connected, id, Channel::Reliable, nullptr});
            // The greeting has to come first; otherwise the server would refuse the peer for not
            // greeting, and the cut operation would not be tested.
            srv.handle({TransportEvent::Type::Received, id, Channel::Reliable, makePacket(hello())});
            srv.handle({TransportEvent::Type::Received, id, Channel::Reliable, makePacket(Bytes(op.begin(), op.begin() + static_cast<std::ptrdiff_t>(n)))});
            ++refused;
            srv.endTurn();
        }
    }
    // A cut may be reported as either kind, so the sum is compared. It must equal the number of
    // prefixes: a prefix let through or counted twice would show.
    EXPECT_EQ(srv.metrics().rejectedCount(RejectKind::Malformed) + srv.metrics().rejectedCount(RejectKind::Oversized), refused);
    EXPECT_EQ(srv.peerCount(), 0u);
}

TEST(ServerDecoder, AConnectionThatNeverGreetsIsClosed) {
    auto h = NetHarness::create(TransportKind::InMemory);
    RawPeer p(*h);
    ASSERT_TRUE(h->pumpUntil([&] { p.poll(); return p.connected; }));
    // The explicit limit of 10 gives the server's own greeting timeout time to run out before the
    // test gives up.
    ASSERT_TRUE(h->pumpUntil([&] { p.poll(); return p.closed; }, 10.0));
    EXPECT_EQ(p.rejectCode(), ErrorCode::HelloTimeout);
    EXPECT_EQ(h->metrics().rejectedCount(RejectKind::HelloTimeout), 1u);
}

TEST(ServerDecoder, RandomUdpDatagramsDoNotDisturbTheServer) {
    auto h = NetHarness::create(TransportKind::Enet);
    std::string address = h->serverAddress();
    int port = std::stoi(address.substr(address.rfind(':') + 1));
    int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    // Port and address go into the structure in network byte order.
    to.sin_port = htons(static_cast<std::uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The fixed seed makes the same datagrams on each run, so a failure can be repeated.
    std::mt19937 rng(5);
    for (int i = 0; i < 2000; ++i) {
        // Lengths run from 1 to 200 bytes, never 0.
        std::vector<std::uint8_t> d(rng() % 200 + 1);
        for (auto& x : d) x = static_cast<std::uint8_t>(rng());
        ::sendto(fd, d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    }
    ::close(fd);
    // A client that arrives after the noise must still get through connecting and creating a room.
    auto& c = h->addClient("After");
    ASSERT_TRUE(h->createRoom(c, "StillServing"));
    EXPECT_GT(h->metrics().datagramsIn.load(), 0u);
}

TEST(EmbeddedServer, ServesAnInMemoryNetworkOnItsOwnThread) {
    // The server thread and the sleeping loop below both run in real time, so the network gets the
    // steady clock.
    auto net = InMemoryNetwork::create(steadyClock());
    std::string error;
    auto srv = server::EmbeddedServer::startInMemory(net, "embedded", {}, &error);
    ASSERT_TRUE(srv) << error;
    RoomClient c(net->endpoint(), net->clock());
    c.settings().serverAddress = srv->address();
    ASSERT_TRUE(c.connect("v0.0.1"));
    RoomOptions o;
    o.maxPlayers = 4;
    // At most 4000 rounds of at least 1 ms each, so a server that doesn't answer fails the test
    // after some seconds instead of hanging it.
    for (int i = 0; i < 4000 && !c.inRoom(); ++i) {
        // Connecting takes several service() calls, so the room is asked for only once the client
        // has reached the lobby.
        if (c.inLobby()) c.createRoom("Local", o);
        c.service();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(c.inRoom());
    srv->stop();
    // Checked straight after stop(), which therefore has to have ended the serving by the time it
    // returns.
    EXPECT_FALSE(srv->running());
    EXPECT_NE(server::EmbeddedServer::startInMemory(net, "embedded", {}, &error), nullptr);  // the name is free again
}

}  // namespace
}  // namespace bm::test

namespace bm::test {
namespace {

using namespace bm::net;
using server::RefusalKind;
using server::RejectKind;

// Limits that let one raw client send as fast as it likes, for attacks that must not trip the
// message rate before they reach what they test.
server::ServerLimits unlimitedRate() {
    server::ServerLimits l;
    // Rate and burst are raised together, because a small burst would stop a sudden pile of
    // messages however high the rate. All other limits keep their defaults.
    l.messagesPerSecond = l.messageBurst = 1e9;
    l.bytesPerSecond = l.byteBurst = 1e12;
    l.roomOpsPerSecond = l.roomOpBurst = 1e9;
    return l;
}

// A view id is the actor number times kViewIdStride plus a counter, held in a signed 32 bit
// integer. Actor numbers that grew with each join would in time overflow it, so the server has to
// reuse them.
TEST(ServerLimits, ActorNumbersStayInTheRangeAClientMakesViewIdsIn) {
    auto h = NetHarness::create(TransportKind::InMemory, unlimitedRate());
    auto& a = h->addClient("Alice");
    ASSERT_TRUE(h->createRoom(a, "R"));
    RawPeer cycler(*h);
    ASSERT_TRUE(h->pumpUntil([&] { cycler.poll(); return cycler.connected; }));
    cycler.send(hello());
    // More joins and leaves than the range holds, in one go.
    for (int i = 0; i < 21600; ++i) {
        cycler.t->send(cycler.peer, Channel::Reliable, Delivery::Reliable, makePacket(encodeJoinRoom("R", {})));
        cycler.t->send(cycler.peer, Channel::Reliable, Delivery::Reliable, makePacket(encodeOp(Op::LeaveRoom)));
    }
    cycler.t->flush();
    h->pumpFor(0.5);
    ASSERT_FALSE(cycler.closed);

    auto& b = h->addClient("Bob");
    ASSERT_TRUE(h->joinRoom(b, "R"));
    std::int32_t actor = b.localPlayer()->actorNumber();
    EXPECT_GE(actor, 1);
    EXPECT_LE(actor, server::RoomServer::kMaxActor);
    // Reuse must skip numbers still held: Alice has kept hers since before the cycling began.
    EXPECT_NE(actor, a.localPlayer()->actorNumber());
    std::int32_t view = b.instantiate("PlayerBlue", Vector3(), Quaternion(0, 0, 0, 1));
    ASSERT_NE(view, 0);
    // Seeing Bob's object on Alice's side proves that the server accepted an id made from the
    // reused number.
    EXPECT_TRUE(h->pumpUntil([&] { return a.object(view) != nullptr; }));
    EXPECT_EQ(h->metrics().rejectedTotal(), 0u);
}

TEST(ServerLimits, ShownNamesLoseControlCharactersAndKeepTheLobbysLength) {
    auto h = NetHarness::create(TransportKind::InMemory);
    auto& a = h->addClient("Alice");
    ASSERT_TRUE(h->createRoom(a, "R"));
    RawPeer p(*h);
    ASSERT_TRUE(h->pumpUntil([&] { p.poll(); return p.connected; }));
    // The length of 16 is given because the text holds a zero byte, where a plain literal would
    // end. The bytes c2 9b are the UTF-8 form of U+009B, a control character that a check of
    // single ASCII bytes would miss.
    p.send(hello(kProtocolVersion, std::string("\x1b[2JEvil\r\n\x07\0Name", 16) + "\xc2\x9b" + "LongerThanFifteen"));
    p.send(encodeJoinRoom("R", {}));
    ASSERT_TRUE(h->pumpUntil([&] { p.poll(); return a.playerList().size() == 2; }));
    std::string seen = a.playerList().back()->nickname();
    // Only the control characters go, so "[2J" stays as harmless text. "[2JEvilName" is 11
    // characters, and 4 more from "LongerThanFifteen" fill the 15.
    EXPECT_EQ(seen, "[2JEvilNameLong");
    // A renamed player is cleaned the same way.
    p.send(encodeName(Op::SetNickname, "Bell\x07\x7fOk"));
    ASSERT_TRUE(h->pumpUntil([&] { return a.playerList().back()->nickname() == "BellOk"; }));
    // Room names keep no control characters either; a join by the name as sent finds the room.
    auto& c = h->addClient("Carol");
    ASSERT_TRUE(h->createRoom(c, "Tab\tRoom"));
    EXPECT_EQ(c.room()->name, "TabRoom");
}

TEST(ServerLimits, WritesPastARoomsCapsAreRefusedAndTheWriterStays) {
    server::ServerLimits limits;
    limits.maxObjectsPerRoom = 2;
    // Two objects take about 50 KB of it (each keeps room for its stream state).
    limits.roomStateBytes = 56 * 1024;
    limits.roomListBytes = 2048;  // room for one listed value of 1000 bytes, not two
    auto h = NetHarness::create(TransportKind::InMemory, limits);
    auto& a = h->addClient("Alice");
    auto& b = h->addClient("Bob");
    RoomOptions o;
    // Only these two names count towards the room list's bytes; the "k" properties below count as
    // room state alone.
    o.propsListedInLobby = {"Banner", "Motto"};
    ASSERT_TRUE(h->createRoom(a, "R", o));
    ASSERT_TRUE(h->joinRoom(b, "R"));

    // Objects: the third is refused, and its creator's own copy goes away.
    std::vector<std::int32_t> views;
    for (int i = 0; i < 3; ++i) views.push_back(a.instantiate("PlayerBlue", Vector3(), Quaternion(0, 0, 0, 1)));
    // The creator shows its object at once and takes it back when the refusal arrives, so the wait
    // covers both the counter and the removal.
    ASSERT_TRUE(h->pumpUntil([&] { return h->metrics().refusedCount(RefusalKind::RoomObjects) == 1 && a.object(views[2]) == nullptr; }));
    EXPECT_NE(a.lastError().find("objects"), std::string::npos) << a.lastError();
    EXPECT_TRUE(b.object(views[0]) && b.object(views[1]));
    EXPECT_EQ(b.object(views[2]), nullptr);

    // State: a property write that passes the room's bytes is refused and undone on the writer.
    std::vector<std::int32_t> failed;
    auto sub = a.propertiesSetFailed.subscribe([&](std::int32_t target, const PropertyTable&) { failed.push_back(target); });
    // The budget is 57344 bytes and the two objects use about 50 KB, so some 6 KB are left. Seven
    // values of 1000 bytes don't fit.
    PropertyTable big;
    for (int i = 0; i < 7; ++i) big["k" + std::to_string(i)] = std::string(1000, 'x');
    ASSERT_TRUE(a.setRoomProperties(big));
    ASSERT_TRUE(h->pumpUntil([&] { return !failed.empty(); }));
    EXPECT_EQ(h->metrics().refusedCount(RefusalKind::RoomState), 1u);
    // Gives a wrongly forwarded write time to reach Bob before its absence is checked.
    h->pumpFor(0.1);
    EXPECT_EQ(a.room()->properties.count("k0"), 0u);
    EXPECT_EQ(b.room()->properties.count("k0"), 0u);

    // The room list: a listed property that would pass the list's length is refused.
    ASSERT_TRUE(a.setRoomProperties({{"Banner", std::string(1000, 'b')}}));
    ASSERT_TRUE(h->pumpUntil([&] { return b.room()->properties.count("Banner") == 1; }));
    // Banner's 1000 bytes and these 1020 make 2020, leaving 28 of the 2048 for names and the rest
    // of the entry. The room state still has space, so it is the list that refuses.
    ASSERT_TRUE(a.setRoomProperties({{"Motto", std::string(1020, 'm')}}));
    ASSERT_TRUE(h->pumpUntil([&] { return h->metrics().refusedCount(RefusalKind::RoomList) == 1; }));
    h->pumpFor(0.1);
    EXPECT_EQ(a.room()->properties.count("Motto"), 0u);
    EXPECT_EQ(b.room()->properties.count("Motto"), 0u);
    EXPECT_TRUE(a.inRoom());
    EXPECT_TRUE(b.inRoom());
    // Refusals are counted apart from rejections: a refusal undoes one write, a rejection ends the
    // connection.
    EXPECT_EQ(h->metrics().rejectedTotal(), 0u);
}

TEST(ServerLimits, RoomOperationsHaveTheirOwnRateAndIdleClientsAreClosed) {
    server::ServerLimits limits;
    limits.idleTimeout = 1.0;
    auto h = NetHarness::create(TransportKind::InMemory, limits);
    auto& a = h->addClient("Alice");
    ASSERT_TRUE(h->createRoom(a, "R"));

    RawPeer cycler(*h);
    ASSERT_TRUE(h->pumpUntil([&] { cycler.poll(); return cycler.connected; }));
    cycler.send(hello());
    // 40 room operations in a row, far too few for the general message flood tested above, yet
    // enough to pass the default rate for room operations.
    for (int i = 0; i < 20; ++i) {
        cycler.send(encodeJoinRoom("R", {}));
        cycler.send(encodeOp(Op::LeaveRoom));
    }
    ASSERT_TRUE(h->pumpUntil([&] { cycler.poll(); return cycler.closed; }));
    EXPECT_EQ(cycler.rejectCode(), ErrorCode::Flood);

    // Greeted, then neither the lobby nor a room: closed after the idle timeout. One in the lobby stays.
    RawPeer idle(*h), lobby(*h);
    ASSERT_TRUE(h->pumpUntil([&] { idle.poll(); lobby.poll(); return idle.connected && lobby.connected; }));
    idle.send(hello());
    lobby.send(hello());
    lobby.send(encodeOp(Op::JoinLobby));
    ASSERT_TRUE(h->pumpUntil([&] { idle.poll(); lobby.poll(); return idle.closed; }, 5.0));
    EXPECT_EQ(h->metrics().rejectedCount(RejectKind::IdleTimeout), 1u);
    // Longer than the idle timeout of 1.0, so the lobby peer would be closed by now if the lobby
    // counted as idle.
    h->pumpFor(1.5);
    lobby.poll();
    EXPECT_FALSE(lobby.closed);
    EXPECT_TRUE(a.inRoom());
}

TEST(ServerLimits, RepeatedLogLinesOfOneKindAreSummedUp) {
    Log log;
    server::LogLimiter limiter(&log, 10.0, 5);
    int left = 0;
    // warning() returns true for a line it holds back. Of 20 lines the first 5 are written, peers
    // 0 to 4, so the sum is 15.
    for (int i = 0; i < 20; ++i) left += limiter.warning("kicks", "peer " + std::to_string(i) + " disconnected", 1.0);
    EXPECT_EQ(left, 15);
    // Each kind has its own allowance, so this line passes although "kicks" has used up its five.
    EXPECT_FALSE(limiter.warning("other kind", "another line", 1.0));
    // The window opened at 1.0 and lasts 10 s, so at 11.5 it is over and the summary of the held
    // back lines is due.
    limiter.tick(11.5);
    EXPECT_TRUE(log.contains("peer 4 disconnected"));
    EXPECT_FALSE(log.contains("peer 5 disconnected"));
    EXPECT_TRUE(log.contains("kicks: 15 more like it in the last 10 s"));
    // Five kicks, the line of the other kind and one summary; a kind with nothing held back gets
    // no summary.
    EXPECT_EQ(log.size(), 7u);
}

}  // namespace
}  // namespace bm::test
