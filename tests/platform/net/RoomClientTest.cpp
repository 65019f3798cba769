// The room client against a bare host that speaks for the server: what it does with messages it
// cannot use, and its keep-alive worker sharing the connection with the App's own service()
// calls while the App is in the background (run under the thread sanitizer too).
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/core/Log.h"
#include "platform/net/InMemoryNetwork.h"
#include "platform/net/Protocol.h"
#include "platform/net/RoomClient.h"

namespace bm::net {
namespace {

struct BareServer {
    std::shared_ptr<InMemoryNetwork> network = InMemoryNetwork::create();
    std::unique_ptr<InMemoryTransport> host = network->listen("server");
    Log log;
    RoomClient client{network->endpoint(), network->clock(), &log};
    PeerId peer = 0;

    void step(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            network->advance(0.005);
            client.service();
        }
    }
    void send(Bytes bytes, Channel channel = Channel::Reliable) {
        host->send(peer, channel, Delivery::Reliable, makePacket(std::move(bytes)));
        host->flush();
        step(4);
    }
    // Connects the client and greets it, as a server does.
    bool greet() {
        client.settings().serverAddress = "server";
        client.settings().autoJoinLobby = false;
        if (!client.connect("v0.0.1")) return false;
        std::vector<TransportEvent> events;
        for (int i = 0; i < 200 && peer == 0; ++i) {
            step();
            events.clear();
            host->poll(events, 0);
            for (auto& e : events)
                if (e.type == TransportEvent::Type::Connected) peer = e.peer;
        }
        if (peer == 0) return false;
        send(encodeTime(Op::Welcome, 0, 0));
        return client.state() == ClientState::ConnectedToMaster;
    }
};

TEST(RoomClientMessages, WhatCannotBeUsedIsCountedAndLoggedOncePerKind) {
    BareServer s;
    ASSERT_TRUE(s.greet());
    const auto warnings = [&] {
        int n = 0;
        for (auto& l : s.log.lines())
            if (l.text.find("dropped a") != std::string::npos) ++n;
        return n;
    };
    struct Case {
        const char* what;
        Bytes message;
        DroppedMessage why;
    };
    const Case cases[] = {
        {"a cut-short greeting", {static_cast<std::uint8_t>(Op::Welcome), 1, 2}, DroppedMessage::Malformed},
        {"a second greeting", encodeTime(Op::Welcome, 0, 0), DroppedMessage::OutOfState},
        {"an operation no one knows", {200, 1, 2, 3}, DroppedMessage::UnknownOperation},
        {"a room event outside a room", encodeActor(Op::PlayerLeft, 3), DroppedMessage::OutOfState},
        {"a room list that lies about its count", {static_cast<std::uint8_t>(Op::RoomList), 0x7f}, DroppedMessage::Malformed},
        {"an empty message", {}, DroppedMessage::Malformed},
    };
    int kinds = 0;
    for (const Case& c : cases) {
        const auto before = s.client.statistics().droppedAs(c.why);
        // Twice: counted twice, logged once.
        for (int i = 0; i < 2; ++i) s.send(c.message);
        EXPECT_EQ(s.client.statistics().droppedAs(c.why), before + 2) << c.what;
        EXPECT_EQ(warnings(), ++kinds) << c.what;
    }
    EXPECT_EQ(s.client.statistics().droppedTotal(), 2 * std::size(cases));
    // The client is still connected and uses what comes next.
    s.send(encodeOp(Op::JoinedLobby));
    EXPECT_EQ(s.client.state(), ClientState::JoinedLobby);
}

TEST(RoomClientBackground, ADisconnectSeenWhilePausedIsReportedOnce) {
    BareServer s;
    int disconnects = 0;
    // A handler that takes its time (saving, showing a message) while the worker goes on.
    auto sub = s.client.disconnected.subscribe([&](DisconnectReason) {
        ++disconnects;
        std::this_thread::sleep_for(std::chrono::milliseconds(120));
    });
    ASSERT_TRUE(s.greet());
    // The host drops the client while the App is in the background and still calls service()
    // now and then, as a paused App's last frames do.
    s.client.setApplicationPaused(true);
    s.host->disconnect(s.peer);
    s.host->flush();
    for (int i = 0; i < 40 && disconnects == 0; ++i) {
        s.step();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    s.client.setApplicationPaused(false);
    s.client.service();
    EXPECT_EQ(disconnects, 1);
    EXPECT_EQ(s.client.state(), ClientState::Disconnected);
}

}  // namespace
}  // namespace bm::net
