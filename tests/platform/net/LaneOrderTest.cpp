// The order kept between the reliable channel and the call lanes: a received packet is handed on
// exactly when everything it must follow has been, whatever order the channels' packets arrive in.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

#include "platform/net/LaneOrder.h"

namespace bm::net {
namespace {

struct Sent {
    int channel;
    std::uint64_t count;
};

TransportEvent numbered(int n) {
    return {TransportEvent::Type::Received, 1, Channel::Reliable,
            makePacket({static_cast<std::uint8_t>(n & 0xff), static_cast<std::uint8_t>(n >> 8)})};
}
int numberOf(const TransportEvent& e) { return (*e.data)[0] | (*e.data)[1] << 8; }

// Whether message `m` may be delivered once the messages in `delivered` are: everything sent
// before it on its own channel, and for a reliable-channel message everything sent before it,
// for a call-lane one every reliable-channel message sent before it.
bool mayDeliver(const std::vector<Sent>& sent, int m, const std::set<int>& delivered,
                const std::set<int>& alsoDelivered = {}) {
    for (int k = 0; k < m; ++k) {
        bool before = sent[k].channel == sent[m].channel || sent[m].channel == 0 || sent[k].channel == 0;
        if (before && !delivered.count(k) && !alsoDelivered.count(k)) return false;
    }
    return true;
}

TEST(LaneOrder, APacketIsHandedOnExactlyWhenWhatItFollowsIsDelivered) {
    struct Case {
        const char* name;
        int reliableEvery;  // one message in so many goes on the reliable channel
        int lanes;
    };
    for (const Case& c : {Case{"calls only", 0, 4}, Case{"a barrier now and then", 9, 4},
                          Case{"mostly barriers", 2, 3}, Case{"one lane", 5, 1}, Case{"every lane", 7, kStreamLanes}}) {
        for (std::uint64_t seed = 1; seed <= 10; ++seed) {
            SCOPED_TRACE(std::string(c.name) + ", seed " + std::to_string(seed));
            std::mt19937_64 rng(seed);
            LaneOrder sender, receiver;
            std::vector<Sent> sent;
            std::vector<std::vector<int>> byChannel(kChannelCount);
            for (int i = 0; i < 200; ++i) {
                int channel = c.reliableEvery && rng() % c.reliableEvery == 0
                                  ? 0
                                  : static_cast<int>(callLane(static_cast<std::int64_t>(rng() % c.lanes)));
                sent.push_back({channel, sender.stamp(channel)});
                byChannel[channel].push_back(i);
            }
            // Each channel's packets arrive in their order, the channels interleaved at random.
            std::set<int> delivered;
            std::vector<std::size_t> next(kChannelCount, 0);
            std::set<int> pending;  // arrived, not yet delivered
            for (std::size_t left = sent.size(); left > 0; --left) {
                std::vector<int> ready;
                for (int ch = 0; ch < kChannelCount; ++ch)
                    if (next[ch] < byChannel[ch].size()) ready.push_back(ch);
                int ch = ready[rng() % ready.size()];
                int m = byChannel[ch][next[ch]++];
                pending.insert(m);
                std::vector<TransportEvent> out;
                ASSERT_TRUE(receiver.receive(ch, sent[m].count, numbered(m), out));
                // What the arrival released: every arrived message that may now be delivered.
                std::set<int> expected;
                for (bool more = true; more;) {
                    more = false;
                    for (int a : pending)
                        if (!expected.count(a) && mayDeliver(sent, a, delivered, expected)) {
                            expected.insert(a);
                            more = true;
                        }
                }
                std::set<int> got;
                for (auto& e : out) {
                    int n = numberOf(e);
                    EXPECT_TRUE(mayDeliver(sent, n, delivered)) << "message " << n << " came too early";
                    delivered.insert(n);
                    pending.erase(n);
                    got.insert(n);
                }
                ASSERT_EQ(got, expected) << "after message " << m << " arrived";
            }
            EXPECT_EQ(delivered.size(), sent.size());
            EXPECT_EQ(receiver.held(), 0u);
        }
    }
}

TEST(LaneOrder, ACountOutOfRangeOrTooMuchHeldIsRefused) {
    LaneOrder r;
    std::vector<TransportEvent> out;
    EXPECT_FALSE(r.receive(0, LaneOrder::kMaxCount + 1, numbered(0), out));
    // A call that waits for a reliable packet that never comes, then more of its lane behind it.
    const int lane = static_cast<int>(callLane(3));
    ASSERT_TRUE(r.receive(lane, 1, numbered(0), out));
    for (std::size_t i = 1; i < LaneOrder::kMaxHeld; ++i) ASSERT_TRUE(r.receive(lane, 0, numbered(1), out));
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(r.receive(lane, 0, numbered(2), out));
    // Another lane does not wait for it.
    LaneOrder fresh;
    ASSERT_TRUE(fresh.receive(lane, 1, numbered(0), out));
    ASSERT_TRUE(fresh.receive(static_cast<int>(callLane(4)), 0, numbered(7), out));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(numberOf(out[0]), 7);
}

}  // namespace
}  // namespace bm::net
