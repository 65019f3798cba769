/*
 * Runs EnetTransport over real loopback sockets, against itself and against bare ENet hosts whose
 * wire bytes the tests can see and forge. Nothing runs in the background: a connection or message
 * moves on when both ends are polled in turn, so the waits are bounded loops that poll each side
 * until a condition holds. Sends are queued and then flushed, and poll appends to the event vector
 * it is given, which lets some tests search the whole history and makes others clear it between
 * rounds. The checks cover content and order per peer, batches, the order between call lanes and
 * the reliable channel, and the closing of a connection on malformed input.
 */
#include <gtest/gtest.h>
#include <enet/enet.h>

#include <algorithm>
#include <map>

#include "platform/net/EnetTransport.h"

namespace bm::net {
namespace {

// A bare ENet host, to meet EnetTransport as an older client or another implementation would.
struct RawEnet {
    ENetHost* host = nullptr;
    ENetPeer* peer = nullptr;  // the one connection
    std::uint32_t connectData = 0;
    bool closed = false;
    std::map<int, std::vector<Bytes>> packets;  // by channel, as they arrived

    // A null address makes a host that is not bound to a known port and can just connect out; a
    // real address makes one that accepts peers. The channel count limits what a connection can
    // use, which is how a test plays a peer without call lanes.
    explicit RawEnet(ENetAddress* address, std::size_t channels = 2) {
        host = enet_host_create(address, 4, channels, 0, 0);
    }
    ~RawEnet() {
        if (host) enet_host_destroy(host);
    }
    void service() {
        ENetEvent ev;
        // A timeout of 0 returns at once when nothing is waiting, so draining the events here
        // never stalls the other end, which runs on the same thread.
        while (enet_host_service(host, &ev, 0) > 0) {
            if (ev.type == ENET_EVENT_TYPE_CONNECT) {
                peer = ev.peer;
                // ENet carries one 32-bit number with a connection request. On the accepting side
                // it shows up here, so a test can read what the client announced.
                connectData = ev.data;
            } else if (ev.type == ENET_EVENT_TYPE_DISCONNECT) {
                closed = true;
            } else if (ev.type == ENET_EVENT_TYPE_RECEIVE) {
                // The bytes are copied out first because a received packet belongs to the
                // receiver, which has to destroy it, and its data goes with it.
                packets[ev.channelID].emplace_back(ev.packet->data, ev.packet->data + ev.packet->dataLength);
                enet_packet_destroy(ev.packet);
            }
        }
    }
    // Needs a connection: peer stays null until service() has seen the connect event.
    void send(int channel, const Bytes& b, bool reliable = true) {
        enet_peer_send(peer, static_cast<enet_uint8>(channel),
                       enet_packet_create(b.data(), b.size(), reliable ? ENET_PACKET_FLAG_RELIABLE : 0));
        // Puts the packet on the wire now instead of at the next service() call, so separate sends
        // are not held back to go out together.
        enet_host_flush(host);
    }
};

// Pumps `a` and the raw host until `done` holds (false after about three seconds).
template <class Done>
bool pump(EnetTransport& a, std::vector<TransportEvent>& events, RawEnet& raw, Done done) {
    for (int i = 0; i < 3000; ++i) {
        if (done()) return true;
        // Polling with a wait of 1 paces the loop, while the raw side never waits. Events pile up
        // across rounds, so a condition may look back at earlier ones.
        a.poll(events, 1);
        raw.service();
    }
    // Checked once more, since the last round may have brought the awaited event.
    return done();
}

// An EnetTransport client connected to a bare ENet server with `channels` on loopback.
struct RawServerLink {
    std::unique_ptr<RawEnet> server;
    // Declared after the server, so it is destroyed first, while the host it talks to still
    // exists.
    std::unique_ptr<EnetTransport> client = EnetTransport::client();
    PeerId peer = 0;
    std::vector<TransportEvent> events;

    explicit RawServerLink(std::size_t channels) {
        ENetAddress address{};
        enet_address_set_host_ip(&address, "127.0.0.1");
        // Port 0 lets the system pick a free port, so parallel runs do not collide. The real
        // number is read back from the socket below, before the client connects.
        address.port = 0;
        server = std::make_unique<RawEnet>(&address, channels);
        // Leaves peer at 0; up() then returns false before it touches the missing host.
        if (!server->host) return;
        enet_socket_get_address(server->host->socket, &address);
        peer = client->connect("127.0.0.1:" + std::to_string(address.port));
    }
    bool has(TransportEvent::Type type) const {
        return std::any_of(events.begin(), events.end(), [&](auto& e) { return e.type == type && e.peer == peer; });
    }
    // Whether the connection came up.
    bool up() {
        // Both ends must be ready: the client may report the connection before the raw host has
        // handled its own connect event, and send() needs the peer set by that event.
        return server->host && pump(*client, events, *server, [&] { return has(TransportEvent::Type::Connected) && server->peer; });
    }
};

// Messages as a reader of batches gets them: every batch split into its messages.
std::vector<Bytes> unbatched(const std::vector<Bytes>& packets) {
    std::vector<Bytes> out;
    for (auto& p : packets) {
        std::vector<std::span<const std::uint8_t>> parts;
        // A packet that does not split as a batch is a message in its own right and is kept whole,
        // so the result can be compared with the list of sent messages either way.
        if (!PacketBatch::split(p.data(), p.size(), parts)) {
            out.push_back(p);
            continue;
        }
        for (auto& part : parts) out.emplace_back(part.begin(), part.end());
    }
    return out;
}

TEST(EnetTransport, EachPeerGetsItsOwnBytesEvenWhenPacketsReuseMemory) {
    std::string error;
    auto server = EnetTransport::listen("127.0.0.1", 0, 16, &error);
    ASSERT_TRUE(server) << error;
    auto client = EnetTransport::client(4);
    std::vector<PeerId> out;
    for (int i = 0; i < 4; ++i) out.push_back(client->connect(server->localAddress()));
    std::vector<TransportEvent> serverEvents, clientEvents;
    auto connected = [](const std::vector<TransportEvent>& ev) {
        return std::count_if(ev.begin(), ev.end(), [](auto& e) { return e.type == TransportEvent::Type::Connected; });
    };
    // Waits for both sides, because the two ends learn of a connection at different moments.
    for (int i = 0; i < 3000 && (connected(serverEvents) < 4 || connected(clientEvents) < 4); ++i) {
        server->poll(serverEvents, 0);
        client->poll(clientEvents, 1);
    }
    ASSERT_EQ(connected(clientEvents), 4);
    // Short-lived packets, each freed right after it is queued: a new one may land at the address
    // of the last, and must still go out with its own content.
    for (int round = 0; round < 50; ++round)
        for (int i = 0; i < 4; ++i)
            client->send(out[static_cast<std::size_t>(i)], Channel::Reliable, Delivery::Reliable,
                         makePacket({static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(round)}));
    client->flush();
    // Keyed by the server's own peer ids, which need not match the order in which the client
    // connected.
    std::map<PeerId, std::vector<int>> byPeer;
    for (int i = 0; i < 3000; ++i) {
        std::vector<TransportEvent> ev;
        server->poll(ev, 1);
        client->poll(clientEvents, 0);
        // Packs both bytes into one number: sender 2 in round 17 becomes 2017, and dividing by
        // 1000 gives the sender back.
        for (auto& e : ev)
            if (e.type == TransportEvent::Type::Received) byPeer[e.peer].push_back((*e.data)[0] * 1000 + (*e.data)[1]);
        std::size_t total = 0;
        for (auto& [p, v] : byPeer) total += v.size();
        // Four senders times 50 rounds.
        if (total == 200) break;
    }
    ASSERT_EQ(byPeer.size(), 4u);
    for (auto& [peer, got] : byPeer) {
        ASSERT_EQ(got.size(), 50u);
        // The first message tells which sender this peer is. The rest must then be that sender's
        // rounds 0 to 49 in order, so a foreign, missing or repeated message shows up as a wrong
        // number.
        int sender = got[0] / 1000;
        for (int round = 0; round < 50; ++round) EXPECT_EQ(got[static_cast<std::size_t>(round)], sender * 1000 + round);
    }
}

TEST(EnetTransport, OneSharedPacketReachesEveryPeer) {
    std::string error;
    auto server = EnetTransport::listen("127.0.0.1", 0, 16, &error);
    ASSERT_TRUE(server) << error;
    std::vector<std::unique_ptr<EnetTransport>> clients;
    for (int i = 0; i < 3; ++i) {
        clients.push_back(EnetTransport::client());
        clients.back()->connect(server->localAddress());
    }
    std::vector<PeerId> peers;
    std::vector<int> received(3, 0);
    for (int i = 0; i < 3000 && peers.size() < 3; ++i) {
        std::vector<TransportEvent> ev;
        server->poll(ev, 1);
        for (auto& e : ev)
            if (e.type == TransportEvent::Type::Connected) peers.push_back(e.peer);
        for (auto& c : clients) {
            // The clients must be polled for their handshakes to finish, but what they report is
            // of no interest here.
            std::vector<TransportEvent> ignored;
            c->poll(ignored, 0);
        }
    }
    ASSERT_EQ(peers.size(), 3u);
    Packet shared = makePacket({7, 7, 7});
    // The same packet object is queued three times before anything is flushed, so one send must
    // not use up or alter what the next one needs.
    for (PeerId p : peers) server->send(p, Channel::Stream, Delivery::Unreliable, shared);
    server->flush();
    // Stops when each client has exactly one copy. A second copy seen on the way makes an entry 2,
    // which fails the final comparison.
    for (int i = 0; i < 3000 && std::count(received.begin(), received.end(), 1) < 3; ++i) {
        std::vector<TransportEvent> ignored;
        server->poll(ignored, 0);
        for (std::size_t c = 0; c < clients.size(); ++c) {
            std::vector<TransportEvent> ev;
            clients[c]->poll(ev, 1);
            for (auto& e : ev)
                if (e.type == TransportEvent::Type::Received && *e.data == Bytes{7, 7, 7} && e.channel == Channel::Stream)
                    ++received[c];
        }
    }
    EXPECT_EQ(received, (std::vector<int>{1, 1, 1}));
}

TEST(EnetTransport, ATurnGoesOutInBatchesToReadersAndMessageByMessageToOthers) {
    std::string error;
    auto server = EnetTransport::listen("127.0.0.1", 0, 16, &error);
    ASSERT_TRUE(server) << error;
    ENetAddress address{};
    enet_address_set_host_ip(&address, "127.0.0.1");
    address.port = server->port();
    // Two bare clients that differ in the number sent with the connection request: 0 for one, the
    // batch announcement for the other.
    RawEnet older(nullptr), reader(nullptr);
    enet_host_connect(older.host, &address, 2, 0);
    enet_host_connect(reader.host, &address, 2, EnetTransport::kBatchesHello);
    std::vector<TransportEvent> events;
    std::vector<PeerId> peers;
    for (int i = 0; i < 3000 && peers.size() < 2; ++i) {
        // Cleared each round, or an earlier Connected event would be counted as another peer.
        events.clear();
        server->poll(events, 1);
        older.service();
        reader.service();
        for (auto& e : events)
            if (e.type == TransportEvent::Type::Connected) peers.push_back(e.peer);
    }
    ASSERT_EQ(peers.size(), 2u);
    ASSERT_TRUE(older.peer && reader.peer);
    std::map<bool, PeerId> byBatching;
    // Keyed by the answer itself: if the server treated both peers alike, the second would
    // overwrite the first and the map would hold one entry.
    for (PeerId p : peers) byBatching[server->sendsBatchesTo(p)] = p;
    ASSERT_EQ(byBatching.size(), 2u) << "one peer asked for batches, the other did not";

    // One turn: calls on channel 0 (one led by the batch tag, one too long for a datagram) and
    // keyframes and deltas interleaved on channel 1.
    std::map<int, std::vector<Bytes>> sent;
    auto queue = [&](Channel c, Delivery d, Bytes b) {
        Packet p = makePacket(b);
        // Both peers get the same messages in the same order, so one list of sent messages serves
        // for both comparisons.
        for (PeerId peer : peers) server->send(peer, c, d, p);
        // Indexing by the enum value relies on Reliable being ENet channel 0 and Stream channel 1,
        // as the received packets are filed by raw channel number. The bytes are moved last, after
        // the packet was made from them.
        sent[static_cast<int>(c)].push_back(std::move(b));
    };
    for (std::uint8_t i = 0; i < 40; ++i) queue(Channel::Reliable, Delivery::Reliable, {48, i, i, i});
    // Sent bare to a reader, these bytes would pass for a batch: tag, length 1, then the one-byte
    // message {2}. The comparison below requires the three bytes to come back intact.
    queue(Channel::Reliable, Delivery::Reliable, {PacketBatch::kTag, 1, 2});
    queue(Channel::Reliable, Delivery::Reliable, Bytes(3000, 5));
    // A short message behind the long one shows that the long one does not lose its place in the
    // order.
    queue(Channel::Reliable, Delivery::Reliable, {48, 99});
    // Messages 0, 10 and 20 are reliable and the other 27 are not, so the two kinds must keep
    // their common order on one channel.
    for (std::uint8_t i = 0; i < 30; ++i)
        queue(Channel::Stream, i % 10 == 0 ? Delivery::Reliable : Delivery::Unreliable, {12, i, 1, 2, 3});
    server->flush();

    auto count = [](RawEnet& r) { return r.packets[0].size() + r.packets[1].size(); };
    for (int i = 0; i < 3000 && (older.packets[0].size() < sent[0].size() || older.packets[1].size() < sent[1].size() ||
                                  unbatched(reader.packets[0]).size() < sent[0].size() ||
                                  unbatched(reader.packets[1]).size() < sent[1].size());
         ++i) {
        events.clear();
        server->poll(events, 1);
        older.service();
        reader.service();
    }
    // The older client gets every message as its own packet, the reader fewer packets that
    // split into the same messages in the same order.
    EXPECT_EQ(older.packets[0], sent[0]);
    EXPECT_EQ(older.packets[1], sent[1]);
    EXPECT_EQ(unbatched(reader.packets[0]), sent[0]);
    EXPECT_EQ(unbatched(reader.packets[1]), sent[1]);
    // 43 messages on channel 0 and 30 on channel 1 give the older client 73 packets. 73 / 4 is 18
    // in whole numbers, so the reader must have got at most 17.
    EXPECT_LT(count(reader), count(older) / 4);
}

TEST(EnetTransport, BatchesAreReadAndAMalformedOneClosesTheConnection) {
    const std::uint8_t t = PacketBatch::kTag;
    struct Case {
        const char* name;
        Bytes bytes;
    };
    // A batch is the tag followed by a length and that many bytes for each message. Three cases
    // begin with a valid message {7}, so they also show that the good part of a bad batch is not
    // handed on.
    std::vector<Case> cases = {
        {"tag only", {t}},
        {"zero length", {t, 1, 7, 0}},
        {"length past the end", {t, 1, 7, 9, 1}},
        {"length cut short", {t, 1, 7, 0x80}},
    };
    // Each case ends with a closed connection, so each gets a link of its own.
    for (auto& c : cases) {
        RawServerLink link(2);
        ASSERT_TRUE(link.up()) << c.name;
        RawEnet& server = *link.server;
        EnetTransport& client = *link.client;
        std::vector<TransportEvent>& events = link.events;
        auto has = [&](TransportEvent::Type type) { return link.has(type); };
        EXPECT_EQ(server.connectData, EnetTransport::kBatchesHello);

        // Length 2 takes 40 and 1, length 1 takes 41. With two channels there are no call lanes,
        // and the messages carry no count in front.
        server.send(0, {t, 2, 40, 1, 1, 41});  // a well-formed batch of two messages
        auto received = [&] {
            std::vector<Bytes> got;
            for (auto& e : events)
                if (e.type == TransportEvent::Type::Received) got.push_back(*e.data);
            return got;
        };
        ASSERT_TRUE(pump(client, events, server, [&] { return received().size() == 2; })) << c.name;
        EXPECT_EQ(received(), (std::vector<Bytes>{{40, 1}, {41}})) << c.name;

        server.send(1, c.bytes, false);
        server.send(0, {42});  // never delivered: the connection is closed by then
        EXPECT_TRUE(pump(client, events, server, [&] { return has(TransportEvent::Type::Disconnected); })) << c.name;
        // Leaves time for {42}, or the {7} from the bad batch, to turn up if it were going to be
        // delivered.
        for (int i = 0; i < 50; ++i) {
            client.poll(events, 1);
            server.service();
        }
        EXPECT_EQ(received().size(), 2u) << c.name;
        // Sending to the closed peer does nothing.
        client.send(link.peer, Channel::Reliable, Delivery::Reliable, makePacket({1}));
        client.flush();
    }
}

// A turn's messages on the reliable channel and on call lanes, sent interleaved: the transport
// hands each channel to ENet as a run of its own, and the client still gets them in the order the
// lanes and the reliable channel were sent in (between two reliable messages only one lane sends,
// so that order is the whole order here). An unreliable message on a call lane keeps its place.
TEST(EnetTransport, CallLanesKeepTheirOrderWithTheReliableChannel) {
    std::string error;
    auto server = EnetTransport::listen("127.0.0.1", 0, 4, &error);
    ASSERT_TRUE(server) << error;
    auto client = EnetTransport::client();
    PeerId toServer = client->connect(server->localAddress());
    std::vector<TransportEvent> serverEvents, clientEvents;
    PeerId toClient = 0;
    // Waits until the server knows the client's id and the client has reported something, its
    // first event being the connection.
    for (int i = 0; i < 3000 && (!toClient || clientEvents.empty()); ++i) {
        server->poll(serverEvents, 0);
        client->poll(clientEvents, 1);
        for (auto& e : serverEvents)
            if (e.type == TransportEvent::Type::Connected) toClient = e.peer;
    }
    ASSERT_TRUE(toClient);
    ASSERT_NE(toServer, 0u);
    std::vector<Bytes> sent;
    auto queue = [&](Channel c, Delivery d, Bytes b) {
        server->send(toClient, c, d, makePacket(b));
        sent.push_back(std::move(b));
    };
    for (std::uint8_t i = 0; i < 60; ++i) {
        // Lanes change after each reliable message: 0 to 2 go on lane 0, 3 is reliable, 4 to 6 go
        // on lane 1, 7 is reliable, and so on. Two lanes sending between the same reliable
        // messages would have no fixed order, and the exact comparison at the end could fail.
        if (i % 4 == 3) queue(Channel::Reliable, Delivery::Reliable, {50, i});
        else queue(callLane(i / 4 % 3), i % 8 == 1 ? Delivery::Unreliable : Delivery::Reliable, {60, i});
    }
    queue(callLane(1), Delivery::Reliable, {PacketBatch::kTag, 1});  // read as a batch if unstamped
    queue(Channel::Reliable, Delivery::Reliable, {50, 98});
    queue(callLane(2), Delivery::Reliable, Bytes(3000, 7));  // longer than a datagram
    queue(Channel::Reliable, Delivery::Reliable, {50, 99});
    server->flush();
    std::vector<Bytes> got;
    for (int i = 0; i < 3000 && got.size() < sent.size(); ++i) {
        std::vector<TransportEvent> ev;
        client->poll(ev, 1);
        server->poll(serverEvents, 0);
        for (auto& e : ev) {
            if (e.type != TransportEvent::Type::Received) continue;
            // Lanes are a matter of transport: the reader sees lane messages as coming from the
            // reliable channel.
            EXPECT_EQ(e.channel, Channel::Reliable);
            got.push_back(*e.data);
        }
    }
    ASSERT_EQ(got.size(), sent.size());
    for (std::size_t i = 0; i < sent.size(); ++i) EXPECT_EQ(got[i], sent[i]) << "message " << i;
}

// A stamped message whose count cannot be read or is out of range closes the connection.
TEST(EnetTransport, AnUnreadableCallLaneCountClosesTheConnection) {
    struct Case {
        const char* name;
        Bytes bytes;
    };
    // Counts are written in groups of seven bits, lowest first, with the high bit set when another
    // byte follows. A lone 0x80 thus promises a byte that is not there, ff ff ff ff 7f is 2^35 -
    // 1, and 80 80 80 80 10 is 2^32. In the batch, length 5 covers just the count.
    for (const Case& c : {Case{"count cut short", {0x80}}, Case{"count too large", {0xff, 0xff, 0xff, 0xff, 0x7f, 1}},
                          Case{"count too large in a batch", {PacketBatch::kTag, 5, 0x80, 0x80, 0x80, 0x80, 0x10}}}) {
        // With the full set of channels, call lanes are in use and messages on channel 0 carry a
        // count too, unlike on the two-channel link above.
        RawServerLink link(kChannelCount);
        ASSERT_TRUE(link.up()) << c.name;
        RawEnet& server = *link.server;
        EnetTransport& client = *link.client;
        std::vector<TransportEvent>& events = link.events;
        auto has = [&](TransportEvent::Type type) { return link.has(type); };
        auto received = [&] {
            std::vector<Bytes> got;
            for (auto& e : events)
                if (e.type == TransportEvent::Type::Received) got.push_back(*e.data);
            return got;
        };
        // Well-formed: a count of 0 before each message, alone and in a batch.
        server.send(kFirstCallLane, {0, 40});
        // Length 2 takes 1 and 41, the next length 2 takes 0 and 42; the byte before each message
        // is its count. The first is 1 because 40 went out on a lane before it, and 40 must come
        // out first.
        server.send(0, {PacketBatch::kTag, 2, 1, 41, 2, 0, 42});
        ASSERT_TRUE(pump(client, events, server, [&] { return received().size() == 3; })) << c.name;
        EXPECT_EQ(received(), (std::vector<Bytes>{{40}, {41}, {42}})) << c.name;
        server.send(kFirstCallLane + 1, c.bytes);
        EXPECT_TRUE(pump(client, events, server, [&] { return has(TransportEvent::Type::Disconnected); })) << c.name;
        // Neither the message byte after the oversized count nor anything else from the bad packet
        // reaches the reader.
        EXPECT_EQ(received().size(), 3u) << c.name;
    }
}

// A refused address gives peer id 0 at once, with no event to wait for. Port 0 is fine for
// listening but not for connecting, 70000 is above 65535, and "12ab" must not be taken as port 12.
TEST(EnetTransport, UnusableAddressesAreRefused) {
    auto c = EnetTransport::client();
    for (const char* bad : {"", "localhost", "127.0.0.1:", "127.0.0.1:0", "127.0.0.1:70000", "127.0.0.1:12ab"})
        EXPECT_EQ(c->connect(bad), 0u) << bad;
    std::string error;
    EXPECT_EQ(EnetTransport::listen("not-an-ip", 0, 4, &error), nullptr);
    EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace bm::net
