/*
 * Checks a simulated network with delay, loss and a seed, in which time moves when a test calls
 * advance(), so results do not hang on the machine's speed. Most tests build a connected server
 * and client, send from the client, then step the clock and poll the server to see what arrives
 * and when. Sent packets wait for a flush, or for a disconnect, before they travel.
 */
#include <gtest/gtest.h>

#include "platform/net/InMemoryNetwork.h"

namespace bm::net {
namespace {

struct Pair {
    // Declared first because both endpoints are made from it.
    std::shared_ptr<InMemoryNetwork> net = InMemoryNetwork::create();
    std::unique_ptr<InMemoryTransport> server = net->listen("s");
    std::unique_ptr<InMemoryTransport> client = net->endpoint();
    PeerId toServer = 0;
    PeerId toClient = 0;

    Pair(double delay, double loss, std::uint64_t seed = 1) {
        // Set before connecting, so the handshake is already subject to the delay.
        net->setDelay(delay);
        net->setLoss(loss);
        net->setSeed(seed);
        toServer = client->connect("s");
        std::vector<TransportEvent> ev;
        // Each round moves the clock by one full delay. The limit keeps a connection that never
        // comes up from hanging the test; toClient then stays 0.
        for (int i = 0; i < 100 && !toClient; ++i) {
            net->advance(delay);
            server->poll(ev, 0);
            for (auto& e : ev)
                if (e.type == TransportEvent::Type::Connected) toClient = e.peer;
        }
        // Takes the client's own connection events away, so a later poll shows what the test
        // itself caused.
        client->poll(ev, 0);
    }
    // Packets the server receives within `seconds`, as their first byte.
    std::vector<int> receive(double seconds) {
        std::vector<int> got;
        // Polls after each millisecond step, so the time of an arrival is known to about that
        // precision.
        for (double t = 0; t < seconds; t += 0.001) {
            net->advance(0.001);
            std::vector<TransportEvent> ev;
            server->poll(ev, 0);
            for (auto& e : ev)
                if (e.type == TransportEvent::Type::Received) got.push_back((*e.data)[0]);
        }
        return got;
    }
};

Packet byte(int v) { return makePacket({static_cast<std::uint8_t>(v)}); }

TEST(InMemoryNetwork, PacketsArriveAfterTheDelayAndOnlyOnceFlushed) {
    Pair p(0.050, 0.0);
    p.client->send(p.toServer, Channel::Reliable, Delivery::Reliable, byte(1));
    EXPECT_TRUE(p.receive(0.2).empty());  // queued, not flushed
    p.client->flush();
    // 45 ms is still short of the 50 ms delay, and the next 10 ms cross it. The 200 ms spent
    // before the flush do not count: the delay runs from the flush.
    EXPECT_TRUE(p.receive(0.045).empty());
    EXPECT_EQ(p.receive(0.010), std::vector<int>{1});
}

TEST(InMemoryNetwork, LossDropsOnlyUnreliablePacketsAndRepeatsWithTheSameSeed) {
    // Builds a new network for each run, so the seed is what two runs share.
    auto run = [](std::uint64_t seed) {
        Pair p(0.010, 0.3, seed);
        for (int i = 0; i < 100; ++i) {
            // Messages 0, 10, up to 90 are reliable, the other 90 may be lost.
            p.client->send(p.toServer, Channel::Stream, i % 10 == 0 ? Delivery::Reliable : Delivery::Unreliable, byte(i));
            p.client->flush();
            p.net->advance(0.001);
        }
        // Three seconds are far more than the 10 ms delay, which leaves room for reliable packets
        // held up by loss.
        return p.receive(3.0);
    };
    std::vector<int> got = run(42);
    EXPECT_EQ(got, run(42));
    EXPECT_LT(got.size(), 100u);
    for (int i = 0; i < 100; i += 10) EXPECT_NE(std::find(got.begin(), got.end(), i), got.end()) << i;
    // Sequenced: nothing arrives out of order, and nothing overtakes an earlier reliable packet.
    EXPECT_TRUE(std::is_sorted(got.begin(), got.end()));
}

TEST(InMemoryNetwork, DisconnectReachesTheOtherSideAfterWhatWasSent) {
    Pair p(0.010, 0.0);
    p.client->send(p.toServer, Channel::Reliable, Delivery::Reliable, byte(9));
    // No flush comes before this: disconnecting must itself send what is still queued.
    p.client->disconnect(p.toServer);
    std::vector<TransportEvent> ev;
    // 30 ms is three times the delay, and events pile up in ev, so an extra or repeated one would
    // break the count of two.
    for (int i = 0; i < 30; ++i) {
        p.net->advance(0.001);
        p.server->poll(ev, 0);
    }
    ASSERT_EQ(ev.size(), 2u);
    EXPECT_EQ(ev[0].type, TransportEvent::Type::Received);
    EXPECT_EQ(ev[1].type, TransportEvent::Type::Disconnected);
    std::vector<TransportEvent> local;
    p.client->poll(local, 0);
    ASSERT_FALSE(local.empty());
    // The side that disconnects gets the event as well, as its last one.
    EXPECT_EQ(local.back().type, TransportEvent::Type::Disconnected);
}

TEST(InMemoryNetwork, ConnectingToNobodyFails) {
    auto net = InMemoryNetwork::create();
    auto c = net->endpoint();
    // A peer id is returned even though nobody listens; the failure arrives later as a
    // Disconnected event for that id.
    PeerId peer = c->connect("nobody");
    net->advance(0.01);
    std::vector<TransportEvent> ev;
    c->poll(ev, 0);
    ASSERT_EQ(ev.size(), 1u);
    EXPECT_EQ(ev[0].peer, peer);
    EXPECT_EQ(ev[0].type, TransportEvent::Type::Disconnected);
    // Held in a variable so that the listener still exists when the same name is asked for again,
    // which must give null.
    auto first = net->listen("x");
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(net->listen("x"), nullptr);
}

}  // namespace
}  // namespace bm::net
