// The in-memory network's link conditions: delay per direction, jitter, loss per datagram,
// duplication and reordering, with the channel semantics of the UDP transport on top.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include "platform/net/InMemoryNetwork.h"

namespace bm::net {
namespace {

Packet numbered(int v, Channel c = Channel::Stream) {
    return makePacket({static_cast<std::uint8_t>(c == Channel::Stream ? 1 : 2), static_cast<std::uint8_t>(v)});
}

struct Link {
    std::shared_ptr<InMemoryNetwork> net = InMemoryNetwork::create();
    std::unique_ptr<InMemoryTransport> server = net->listen("s");
    std::unique_ptr<InMemoryTransport> client = net->endpoint();
    PeerId toServer = 0, toClient = 0;

    Link(LinkConditions up, LinkConditions down, std::uint64_t seed = 7) {
        net->setSeed(seed);
        net->setConditions(up, down);
        toServer = client->connect("s");
        std::vector<TransportEvent> ev;
        for (int i = 0; i < 2000 && !toClient; ++i) {
            net->advance(0.001);
            server->poll(ev, 0);
            for (auto& e : ev)
                if (e.type == TransportEvent::Type::Connected) toClient = e.peer;
        }
        client->poll(ev, 0);
    }
    // What `host` receives within `seconds`, as (channel, number) pairs with their arrival times.
    struct Got {
        double at;
        Channel channel;
        int number;
    };
    std::vector<Got> receive(InMemoryTransport& host, double seconds) {
        std::vector<Got> got;
        for (double t = 0; t < seconds; t += 0.001) {
            net->advance(0.001);
            std::vector<TransportEvent> ev;
            host.poll(ev, 0);
            for (auto& e : ev)
                if (e.type == TransportEvent::Type::Received) got.push_back({net->now(), e.channel, (*e.data)[1]});
        }
        return got;
    }
};

TEST(LinkConditions, EachDirectionHasItsOwnDelay) {
    LinkConditions up, down;
    up.delay = 0.080;
    down.delay = 0.020;
    Link l(up, down);
    double sent = l.net->now();
    l.client->send(l.toServer, Channel::Reliable, Delivery::Reliable, numbered(1, Channel::Reliable));
    l.client->flush();
    auto atServer = l.receive(*l.server, 0.2);
    ASSERT_EQ(atServer.size(), 1u);
    EXPECT_NEAR(atServer[0].at - sent, 0.080, 0.0015);
    sent = l.net->now();
    l.server->send(l.toClient, Channel::Reliable, Delivery::Reliable, numbered(2, Channel::Reliable));
    l.server->flush();
    auto atClient = l.receive(*l.client, 0.2);
    ASSERT_EQ(atClient.size(), 1u);
    EXPECT_NEAR(atClient[0].at - sent, 0.020, 0.0015);
}

// Packets sent every 10 ms under each condition: reliable ones arrive once each and in order;
// unreliable ones of a channel never arrive out of order or twice (the late ones are discarded,
// as a sequenced channel does), and without jitter, reordering or loss none is discarded.
TEST(LinkConditions, ReliablePacketsStayCompleteAndOrderedAndUnreliableOnesSequenced) {
    struct Case {
        const char* name;
        LinkConditions link;
        bool discards;
    };
    LinkConditions plain, jitter, lossy, doubled, reordered;
    plain.delay = jitter.delay = lossy.delay = doubled.delay = reordered.delay = 0.05;
    jitter.jitter = 0.02;
    lossy.loss = 0.2;
    doubled.duplicate = 0.5;
    doubled.jitter = 0.01;
    reordered.reorder = 0.3;
    for (const Case& c : {Case{"plain", plain, false}, Case{"jitter", jitter, true}, Case{"loss", lossy, false},
                          Case{"duplicates", doubled, true}, Case{"reordering", reordered, true}}) {
        SCOPED_TRACE(c.name);
        Link l(c.link, c.link);
        for (int i = 0; i < 200; ++i) {
            // Every fifth stream packet is reliable, as a keyframe is; the other channel carries
            // only reliable traffic.
            l.client->send(l.toServer, Channel::Stream, i % 5 == 0 ? Delivery::Reliable : Delivery::Unreliable,
                           numbered(i % 250));
            l.client->send(l.toServer, Channel::Reliable, Delivery::Reliable, numbered(i % 250, Channel::Reliable));
            l.client->flush();
            l.net->advance(0.010);
        }
        auto got = l.receive(*l.server, 3.0);
        std::vector<int> reliable, stream;
        for (auto& g : got) (g.channel == Channel::Reliable ? reliable : stream).push_back(g.number);
        ASSERT_EQ(reliable.size(), 200u);
        for (int i = 0; i < 200; ++i) EXPECT_EQ(reliable[i], i) << "reliable packet " << i;
        EXPECT_TRUE(std::is_sorted(stream.begin(), stream.end()));
        EXPECT_EQ(std::adjacent_find(stream.begin(), stream.end()), stream.end()) << "a packet arrived twice";
        for (int k = 0; k < 200; k += 5)
            EXPECT_NE(std::find(stream.begin(), stream.end(), k), stream.end()) << "keyframe " << k << " lost";
        EXPECT_EQ(l.net->packetsDiscarded() > 0, c.discards);
        if (!c.discards && c.link.loss == 0) {
            EXPECT_EQ(stream.size(), 200u);
        }
    }
}

TEST(LinkConditions, LossStrikesWholeDatagramsAndCountersSeeEveryDatagram) {
    LinkConditions link;
    link.delay = 0.01;
    link.loss = 0.5;
    Link l(link, link, 3);
    const WireCounters before = l.net->sent(*l.client);
    const int flushes = 100;
    for (int i = 0; i < flushes; ++i) {
        for (int k = 0; k < 3; ++k) l.client->send(l.toServer, Channel::Reliable, Delivery::Unreliable, numbered(k, Channel::Reliable));
        l.client->flush();
        l.net->advance(0.02);
    }
    // Three small packets share one datagram: a flush delivers all three or none.
    auto got = l.receive(*l.server, 0.1);
    std::map<int, int> perNumber;
    for (auto& g : got) ++perNumber[g.number];
    EXPECT_EQ(perNumber[0], perNumber[1]);
    EXPECT_EQ(perNumber[1], perNumber[2]);
    EXPECT_GT(perNumber[0], flushes / 4);
    EXPECT_LT(perNumber[0], flushes * 3 / 4);
    const WireCounters after = l.net->sent(*l.client);
    EXPECT_EQ(after.datagrams - before.datagrams, static_cast<std::uint64_t>(flushes));
    EXPECT_EQ(after.packets - before.packets, static_cast<std::uint64_t>(3 * flushes));
    EXPECT_EQ(after.bytes - before.bytes,
              static_cast<std::uint64_t>(flushes) * (InMemoryNetwork::kDatagramOverhead + 3 * (2 + InMemoryNetwork::kPacketOverhead)));
}

// Calls of five senders on their call lanes, a room change on the reliable channel now and then,
// through 10% loss: every packet arrives, each lane in its order and every room change between
// what was sent before and after it; and a loss holds back far less than when everything
// shares the reliable channel.
TEST(LinkConditions, CallLanesWaitOnlyForTheirOwnLossesAndTheRoomChanges) {
    LinkConditions link;
    link.delay = 0.05;
    link.jitter = 0.01;
    link.loss = 0.1;
    auto run = [&](bool lanes) {
        Link l(link, link, 11);
        std::vector<double> sentAt;
        std::vector<int> channelOf;
        std::vector<Link::Got> got;
        for (int i = 0; i < 200; ++i) {
            const bool change = i % 50 == 49;
            const Channel c = change || !lanes ? Channel::Reliable : callLane(i % 5);
            channelOf.push_back(change ? -1 : i % 5);
            sentAt.push_back(l.net->now());
            l.server->send(l.toClient, c, Delivery::Reliable, numbered(i, Channel::Reliable));
            l.server->flush();
            for (auto& g : l.receive(*l.client, 0.004)) got.push_back(g);
        }
        for (auto& g : l.receive(*l.client, 3.0)) got.push_back(g);
        EXPECT_EQ(got.size(), 200u);
        std::vector<int> position(200, -1);
        for (std::size_t k = 0; k < got.size(); ++k) position[got[k].number] = static_cast<int>(k);
        for (int a = 0; a < 200; ++a)
            for (int b = a + 1; b < 200; ++b)
                if (channelOf[a] == channelOf[b] || channelOf[a] < 0 || channelOf[b] < 0) {
                    EXPECT_LT(position[a], position[b]) << a << " was sent before " << b;
                }
        double delay = 0;
        for (auto& g : got) delay += g.at - sentAt[g.number];
        return delay / static_cast<double>(got.size());
    };
    const double shared = run(false), ownLanes = run(true);
    EXPECT_LT(ownLanes, 0.75 * shared) << "mean delay " << ownLanes << " s on lanes, " << shared << " s on one channel";
}

TEST(LinkConditions, TheSameSeedGivesTheSameArrivals) {
    auto run = [](std::uint64_t seed) {
        LinkConditions link;
        link.delay = 0.03;
        link.jitter = 0.02;
        link.loss = 0.1;
        link.duplicate = 0.1;
        Link l(link, link, seed);
        for (int i = 0; i < 100; ++i) {
            l.client->send(l.toServer, Channel::Stream, Delivery::Unreliable, numbered(i));
            l.client->flush();
            l.net->advance(0.005);
        }
        std::vector<std::pair<double, int>> out;
        for (auto& g : l.receive(*l.server, 0.2)) out.emplace_back(g.at, g.number);
        return out;
    };
    EXPECT_EQ(run(5), run(5));
    EXPECT_NE(run(5), run(6));
}

TEST(LinkConditions, ValuesOutOfRangeMeanNone) {
    LinkConditions bad;
    bad.delay = -1;
    bad.jitter = std::nan("");
    bad.loss = -3;
    bad.duplicate = std::numeric_limits<double>::infinity();
    Link l(bad, bad);
    l.client->send(l.toServer, Channel::Reliable, Delivery::Reliable, numbered(1, Channel::Reliable));
    l.client->flush();
    auto got = l.receive(*l.server, 0.002);
    ASSERT_EQ(got.size(), 1u);  // no delay, no loss, no duplicate
}

}  // namespace
}  // namespace bm::net
