#pragma once
// The order between the reliable channel and the call lanes of one direction of a connection.
//
// Each call lane is ordered on its own by the transport, and so is the reliable channel; across
// them the transport keeps no order. This restores the order the sender gave, except that
// packets of two different call lanes may overtake each other:
// - a call-lane packet is delivered only after every reliable-channel packet sent before it;
// - a reliable-channel packet is delivered only after every call-lane packet sent before it.
// So the reliable channel works as a barrier: what a sender did before a room change (a
// property, a creation, a departure) is seen before it, and what it did after is seen after,
// while a loss on one call lane holds back only that lane until the next barrier.
//
// The sender stamps each reliable packet of these channels with a small count (stamp()): for a
// reliable-channel packet, the call-lane packets sent since the previous reliable-channel one;
// for a call-lane packet, the reliable-channel packets sent since the previous packet of its lane.
// The receiver gets the packets in each channel's own order with their counts (receive()) and
// hands them on once what they wait for is delivered. Unreliable packets are no part of it.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "platform/net/Transport.h"

namespace bm::net {

class LaneOrder {
public:
    // Packets one receiver holds back at most; a peer that makes it hold more is not following
    // the rules (a loss is resent within a few round trips, and only that much piles up).
    static constexpr std::size_t kMaxHeld = 8192;
    // The largest count a packet may carry.
    static constexpr std::uint64_t kMaxCount = 0xffffffffu;

    // The count to send with a reliable packet of transport channel `index` (0 or a call lane).
    std::uint64_t stamp(int index);

    // A reliable packet of channel `index` arrived (in that channel's order) with `count`;
    // appends it to `out` when it may be delivered, and with it whatever it released. False when
    // the count is out of range or too much would be held: the connection cannot be trusted.
    bool receive(int index, std::uint64_t count, TransportEvent event, std::vector<TransportEvent>& out);
    std::size_t held() const { return held_; }

private:
    struct Waiting {
        std::uint64_t needs;  // packets of the other kind that must be delivered first
        TransportEvent event;
    };
    static int slot(int index) { return isCallLane(index) ? index - kFirstCallLane + 1 : 0; }
    void release(std::vector<TransportEvent>& out);

    // Sending.
    std::uint64_t sentReliable_ = 0, sentCalls_ = 0;
    std::uint64_t callsAtLastReliable_ = 0;
    std::uint64_t reliableAtLastCall_[kStreamLanes + 1] = {};
    // Receiving: what each channel waits for so far, what was delivered, and what is held.
    std::uint64_t needs_[kStreamLanes + 1] = {};
    std::uint64_t deliveredReliable_ = 0, deliveredCalls_ = 0;
    std::deque<Waiting> waiting_[kStreamLanes + 1];
    std::size_t held_ = 0;
};

}  // namespace bm::net
