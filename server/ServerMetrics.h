#pragma once
// Counters of one room server. The server thread writes them; any thread may read them (the
// Prometheus endpoint, --stats), so every field is atomic.
#include <array>
#include <atomic>
#include <cstdint>
#include <string>

namespace bm::server {

enum class RejectKind : std::uint8_t { Malformed, Oversized, Version, Flood, Forbidden, Limit, HelloTimeout, Count };

const char* rejectKindName(RejectKind k);

class ServerMetrics {
public:
    static constexpr std::array<double, 10> kRelayBuckets{0.0005, 0.001, 0.002, 0.003, 0.005,
                                                          0.01,   0.02,  0.05,  0.1,   0.5};

    std::atomic<std::int64_t> peers{0};
    std::atomic<std::int64_t> rooms{0};
    std::atomic<std::int64_t> playersInRooms{0};
    std::atomic<std::uint64_t> connectionsTotal{0};
    std::atomic<std::uint64_t> messagesIn{0};
    std::atomic<std::uint64_t> bytesIn{0};
    std::atomic<std::uint64_t> messagesOut{0};  // one per recipient
    std::atomic<std::uint64_t> bytesOut{0};
    std::atomic<std::uint64_t> streamsRelayed{0};
    std::atomic<std::uint64_t> staleDropped{0};  // calls and streams to views that are gone
    std::atomic<std::uint64_t> datagramsIn{0};   // set by the host from the transport
    std::atomic<std::uint64_t> datagramsOut{0};  // set by the host from the transport
    std::atomic<std::uint64_t> threadCpuMicros{0};  // CPU time of the server thread, set by the host
    std::atomic<std::uint64_t> redirects{0};        // creates and joins sent to another server
    std::atomic<bool> directoryConfigured{false};
    std::atomic<bool> directoryAvailable{false};
    std::array<std::atomic<std::uint64_t>, static_cast<std::size_t>(RejectKind::Count)> rejected{};

    void reject(RejectKind k) { rejected[static_cast<std::size_t>(k)].fetch_add(1, std::memory_order_relaxed); }
    std::uint64_t rejectedCount(RejectKind k) const { return rejected[static_cast<std::size_t>(k)].load(); }
    std::uint64_t rejectedTotal() const;

    // Time from a message's arrival to the flush that sends its copies, `count` messages at once.
    void observeRelay(double seconds, std::uint64_t count);
    std::uint64_t relayCount() const { return relayCount_.load(); }
    // The q-quantile of relay latency, interpolated within the histogram's buckets.
    double relayQuantile(double q) const;

    // The Prometheus text exposition of every counter.
    std::string prometheus() const;

private:
    std::array<std::atomic<std::uint64_t>, kRelayBuckets.size() + 1> relayBuckets_{};
    std::atomic<std::uint64_t> relayCount_{0};
    std::atomic<std::uint64_t> relaySumMicros_{0};
};

}  // namespace bm::server
