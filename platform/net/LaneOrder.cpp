/*
 * Turns the send order of both packet kinds into small differences and rebuilds it on arrival. The
 * sender calls stamp() as it sends; receive() sums the counts and queues the packet, and release()
 * empties the queues.
 */
#include "platform/net/LaneOrder.h"

namespace bm::net {

std::uint64_t LaneOrder::stamp(int index) {
    const int s = slot(index);
    if (s == 0) {
        const std::uint64_t count = sentCalls_ - callsAtLastReliable_;
        callsAtLastReliable_ = sentCalls_;
        ++sentReliable_;
        return count;
    }
    const std::uint64_t count = sentReliable_ - reliableAtLastCall_[s];
    reliableAtLastCall_[s] = sentReliable_;
    ++sentCalls_;
    return count;
}

bool LaneOrder::receive(int index, std::uint64_t count, TransportEvent event, std::vector<TransportEvent>& out) {
    if (count > kMaxCount || held_ >= kMaxHeld) return false;
    const int s = slot(index);
    // Counts are differences, so their sum is the total to wait for: reliable counts 2 and 3 need
    // 2, then 5 calls.
    needs_[s] += count;
    waiting_[s].push_back({needs_[s], std::move(event)});
    ++held_;
    release(out);
    return true;
}

void LaneOrder::release(std::vector<TransportEvent>& out) {
    // A delivery in one slot may free another, so passes repeat until nothing moves.
    for (bool progress = true; progress;) {
        progress = false;
        for (int s = 0; s <= kStreamLanes; ++s) {
            auto& q = waiting_[s];
            std::uint64_t& delivered = s == 0 ? deliveredReliable_ : deliveredCalls_;
            const std::uint64_t& other = s == 0 ? deliveredCalls_ : deliveredReliable_;
            while (!q.empty() && other >= q.front().needs) {
                out.push_back(std::move(q.front().event));
                q.pop_front();
                --held_;
                ++delivered;
                progress = true;
            }
        }
    }
}

}  // namespace bm::net
