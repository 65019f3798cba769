#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "platform/net/EnetTransport.h"

namespace bm::net {
namespace {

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
    std::map<PeerId, std::vector<int>> byPeer;
    for (int i = 0; i < 3000; ++i) {
        std::vector<TransportEvent> ev;
        server->poll(ev, 1);
        client->poll(clientEvents, 0);
        for (auto& e : ev)
            if (e.type == TransportEvent::Type::Received) byPeer[e.peer].push_back((*e.data)[0] * 1000 + (*e.data)[1]);
        std::size_t total = 0;
        for (auto& [p, v] : byPeer) total += v.size();
        if (total == 200) break;
    }
    ASSERT_EQ(byPeer.size(), 4u);
    for (auto& [peer, got] : byPeer) {
        ASSERT_EQ(got.size(), 50u);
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
            std::vector<TransportEvent> ignored;
            c->poll(ignored, 0);
        }
    }
    ASSERT_EQ(peers.size(), 3u);
    Packet shared = makePacket({7, 7, 7});
    for (PeerId p : peers) server->send(p, Channel::Stream, Delivery::Unreliable, shared);
    server->flush();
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
