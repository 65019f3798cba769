// A stream's text changes through a lossy link: no lost keyframe holds back the updates behind
// it, every update is read against the right text, and the last text reaches every member, a
// late joiner too, even when the view stops sending right after changing it.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/netcode/LossyRoom.h"

namespace bm::net {
namespace {

std::string clipOf(int update) { return "clip" + std::to_string(update / 4); }

TEST(StreamLoss, TextChangesHoldNoUpdateBackAndTheLastTextArrives) {
    LinkConditions link;
    link.delay = 0.05;
    link.loss = 0.2;
    netcode::LossyRoom room(11, link);
    for (const char* name : {"Owner", "Watcher A", "Watcher B"}) ASSERT_TRUE(room.addClient(name));
    auto& clients = room.clients;
    ASSERT_TRUE(room.gather("Loss"));
    RoomClient& owner = *clients[0];
    const std::int32_t view = owner.instantiate("Runner", Vector3(0, 0, 0), Quaternion::identity(), 0);
    ASSERT_GT(view, 0);
    ASSERT_TRUE(room.pumpUntil([&] { return clients[1]->object(view) && clients[2]->object(view); }, 30));

    struct Seen {
        int updates = 0;
        double worstLatency = 0;
        std::string lastClip;
        float lastX = -1;
    };
    constexpr int kUpdates = 201;
    std::vector<Seen> seen(4);
    std::vector<Subscription> subs;
    auto watch = [&](std::size_t i) {
        subs.push_back(clients[i]->streamReceived.subscribe([&, i](const StreamEvent& e) {
            ASSERT_EQ(e.values.size(), 3u);
            const auto sentAt = valueAs<double>(e.values[0]);
            const auto x = valueAs<Vector3>(e.values[1]);
            const auto clip = valueAs<std::string>(e.values[2]);
            ASSERT_TRUE(sentAt && x && clip);
            // Read against the right text: the clip is the one the owner sent with that position.
            EXPECT_EQ(*clip, clipOf(static_cast<int>(x->x))) << "watcher " << i << " at update " << x->x;
            if (x->x <= seen[i].lastX) return;  // a keyframe repeated for someone else
            ++seen[i].updates;
            // The last update may come as the stopped view's repeat of it, later by design.
            if (x->x < kUpdates - 1)
                seen[i].worstLatency = std::max(seen[i].worstLatency, room.now() - *sentAt);
            seen[i].lastClip = *clip;
            seen[i].lastX = x->x;
        }));
    };
    watch(1);
    watch(2);

    // 200 updates at 10 per second, the clip changing every fourth; then the view stops sending
    // right after its last change, as a hidden one does.
    int sent = 0;
    while (sent < kUpdates) {
        if (owner.streamDue()) {
            ASSERT_TRUE(owner.sendStream(view, {room.now(), Vector3(static_cast<float>(sent), 0, 0), clipOf(sent)}));
            owner.sendNow();
            ++sent;
        }
        room.pump(netcode::LossyRoom::kStep);
    }
    const std::string lastClip = clipOf(kUpdates - 1);
    ASSERT_NE(lastClip, clipOf(kUpdates - 2));
    auto settle = [&](double seconds) {
        room.pumpUntil([&] {
            owner.streamDue();
            return false;
        }, seconds);
    };
    settle(3);
    for (std::size_t i : {1u, 2u}) {
        // Only unreliable loss thins the updates (two hops at 20%: about 64% arrive), and each one
        // that arrives comes over the plain path, never held for a resend of an earlier one: two
        // hops of 50 ms, a server turn and a receiver's frame.
        EXPECT_GT(seen[i].updates, kUpdates / 2) << "watcher " << i;
        EXPECT_LT(seen[i].worstLatency, 0.125) << "watcher " << i << ": an update waited behind a resend";
        EXPECT_EQ(seen[i].lastClip, lastClip) << "watcher " << i;
        EXPECT_EQ(seen[i].lastX, static_cast<float>(kUpdates - 1)) << "watcher " << i;
    }

    // A late joiner gets the last state from the server.
    ASSERT_TRUE(room.addClient("Late"));
    ASSERT_TRUE(room.pumpUntil([&] { return clients[3]->inLobby(); }, 30));
    watch(3);
    ASSERT_TRUE(clients[3]->joinRoom("Loss"));
    ASSERT_TRUE(room.pumpUntil([&] { return clients[3]->inRoom() && seen[3].updates > 0; }, 30));
    EXPECT_EQ(seen[3].lastClip, lastClip);
    EXPECT_EQ(seen[3].lastX, static_cast<float>(kUpdates - 1));
}

}  // namespace
}  // namespace bm::net
