#pragma once
// Counters of one room server. The server thread writes them; any thread may read them (the
// Prometheus endpoint, --stats), so every field is atomic.
#include <array>
#include <atomic>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace bm::server {

// Relay-latency counts per bucket (the last bucket is everything above the largest bound), as a
// server counts them or as its Prometheus text shows them; a load run reads one before and one
// after its measurement and takes the quantiles of the difference.
struct RelayHistogram {
    std::vector<double> bounds;  // upper bounds in seconds, ascending
    std::vector<double> counts;  // bounds.size() + 1 buckets, not cumulative

    // The brakmoor_relay_latency_seconds histogram of a /metrics page; nullopt without one.
    static std::optional<RelayHistogram> fromPrometheus(const std::string& text);
    // What was counted since `earlier` (a reading of the same server).
    RelayHistogram since(const RelayHistogram& earlier) const;
    double total() const;
    // The q-quantile in seconds, interpolated within its bucket; 0 when nothing was counted.
    double quantile(double q) const;
};

enum class RejectKind : std::uint8_t {
    Malformed, Oversized, Version, Flood, Forbidden, Limit, HelloTimeout,
    QueueFull,    // output waiting for the client passed its queue budget
    IdleTimeout,  // greeted, then in neither the lobby nor a room for too long
    Count
};

// Writes refused with LimitExceeded (the writer stays connected), by what they would have passed.
enum class RefusalKind : std::uint8_t { RoomObjects, RoomState, RoomList, Count };

const char* refusalKindName(RefusalKind k);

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
    std::atomic<std::uint64_t> forbiddenWrites{0};  // master-only room keys written by another client
    std::atomic<bool> directoryConfigured{false};
    std::atomic<bool> directoryAvailable{false};
    std::array<std::atomic<std::uint64_t>, static_cast<std::size_t>(RejectKind::Count)> rejected{};
    std::array<std::atomic<std::uint64_t>, static_cast<std::size_t>(RefusalKind::Count)> refused{};
    // Memory the clients make the server hold, sampled by the server every tenth of a second.
    std::atomic<std::int64_t> queuedBytes{0};      // output queued for all clients, not yet acknowledged
    std::atomic<std::int64_t> roomStateBytes{0};   // what all rooms buffer
    std::atomic<std::int64_t> roomListBytes{0};    // the largest room list last sent
    std::atomic<std::int64_t> idlePeers{0};        // connected, in neither the lobby nor a room
    std::atomic<std::int64_t> halfOpenSlots{0};    // set by the host: handshakes not yet completed
    std::atomic<std::uint64_t> handshakesRefused{0};  // set by the host: over an address's handshake rate
    std::atomic<std::uint64_t> roomListsHeld{0};   // room lists held back until the previous one arrived
    std::atomic<std::uint64_t> logLinesSuppressed{0};
    // Room recording (shown when it is on): bytes and files written, gaps where the writer could
    // not keep up, and write errors.
    std::atomic<bool> recording{false};
    std::atomic<std::uint64_t> recordedBytes{0};
    std::atomic<std::uint64_t> recordedFiles{0};
    std::atomic<std::uint64_t> recordingGaps{0};
    std::atomic<std::uint64_t> recordingErrors{0};

    void reject(RejectKind k) { rejected[static_cast<std::size_t>(k)].fetch_add(1, std::memory_order_relaxed); }
    std::uint64_t rejectedCount(RejectKind k) const { return rejected[static_cast<std::size_t>(k)].load(); }
    std::uint64_t rejectedTotal() const;
    void refuse(RefusalKind k) { refused[static_cast<std::size_t>(k)].fetch_add(1, std::memory_order_relaxed); }
    std::uint64_t refusedCount(RefusalKind k) const { return refused[static_cast<std::size_t>(k)].load(); }

    // Time from a message's arrival to the flush that sends its copies, `count` messages at once.
    void observeRelay(double seconds, std::uint64_t count);
    std::uint64_t relayCount() const { return relayCount_.load(); }
    // The q-quantile of relay latency, interpolated within the histogram's buckets.
    double relayQuantile(double q) const;
    RelayHistogram relayHistogram() const;

    // The Prometheus text exposition of every counter.
    std::string prometheus() const;

    // Adds another server's figures to these (the service threads of one process into their
    // total): counts and sizes add up, the largest room list is the larger, the directory is
    // available when it is to both.
    void add(const ServerMetrics& other);
    // The per-thread families (brakmoor_thread_*{thread="i"}) of several servers, thread i being
    // threads[i]: what shows how evenly the threads share the load.
    static std::string prometheusThreads(const std::vector<const ServerMetrics*>& threads);

private:
    // The relay histogram's bucket, sum and count lines under `name`, with `labels` (a="b",...)
    // before the bound.
    void writeRelaySeries(std::ostream& o, const std::string& name, const std::string& labels) const;

    std::array<std::atomic<std::uint64_t>, kRelayBuckets.size() + 1> relayBuckets_{};
    std::atomic<std::uint64_t> relayCount_{0};
    std::atomic<std::uint64_t> relaySumMicros_{0};
};

}  // namespace bm::server
