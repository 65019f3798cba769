/*
 * Turns a room server's atomic counters into Prometheus text, merges the counters of several
 * servers and estimates latency quantiles. observeRelay files each batch of messages under a
 * single latency bucket; writeRelaySeries adds the buckets up as it prints them, and
 * RelayHistogram::fromPrometheus takes such text apart into single buckets again, so the two must
 * agree on the name and label layout. relayHistogram gives the same form straight from memory.
 * Counters are read one after another while their writers may go on, so a page or a sum is not a
 * snapshot of one moment.
 */
#include "server/ServerMetrics.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ostream>
#include <sstream>

namespace bm::server {

// There is no default case, so a compiler that warns about unhandled enumerators points at a kind
// added without a name. The strings become the reason label of brakmoor_rejected_total; changing
// one starts a new series and leaves queries for the old one empty.
const char* rejectKindName(RejectKind k) {
    switch (k) {
        case RejectKind::Malformed: return "malformed";
        case RejectKind::Oversized: return "oversized";
        case RejectKind::Version: return "version";
        case RejectKind::Flood: return "flood";
        case RejectKind::Forbidden: return "forbidden";
        case RejectKind::Limit: return "limit";
        case RejectKind::HelloTimeout: return "hello_timeout";
        case RejectKind::QueueFull: return "queue";
        case RejectKind::IdleTimeout: return "idle_timeout";
        case RejectKind::Count: break;
    }
    return "?";
}

// Gives the limit label of brakmoor_refused_total. prometheus() casts every index below Count to a
// kind, so a new enumerator must stand before Count to get a slot in the array and a line on the
// page.
const char* refusalKindName(RefusalKind k) {
    switch (k) {
        case RefusalKind::RoomObjects: return "room_objects";
        case RefusalKind::RoomState: return "room_state";
        case RefusalKind::RoomList: return "room_list";
        case RefusalKind::Count: break;
    }
    return "?";
}

// Adds up the reasons with separate loads, so a rejection counted meanwhile may or may not be
// included.
std::uint64_t ServerMetrics::rejectedTotal() const {
    std::uint64_t n = 0;
    for (auto& r : rejected) n += r.load();
    return n;
}

// The whole batch is filed under one latency, so a flush of many messages costs three atomic
// additions. For example, 4 messages at 0.25 s pass the bound 0.1 but not 0.5, so bucket 9 and the
// count grow by 4 and the sum by 1000000 microseconds.
void ServerMetrics::observeRelay(double seconds, std::uint64_t count) {
    if (count == 0) return;
    // A latency equal to a bound stays in that bound's bucket, as the Prometheus label le (less
    // than or equal) demands. Past the last bound, i ends at kRelayBuckets.size(), the extra slot
    // that relayBuckets_ has for everything larger.
    std::size_t i = 0;
    while (i < kRelayBuckets.size() && seconds > kRelayBuckets[i]) ++i;
    relayBuckets_[i].fetch_add(count, std::memory_order_relaxed);
    relayCount_.fetch_add(count, std::memory_order_relaxed);
    // The sum is kept in whole microseconds to fit an integer atomic; the fraction is cut off
    // before the multiplication by count.
    relaySumMicros_.fetch_add(static_cast<std::uint64_t>(seconds * 1e6) * count, std::memory_order_relaxed);
}

double ServerMetrics::relayQuantile(double q) const { return relayHistogram().quantile(q); }

// relayBuckets_ has one entry more than kRelayBuckets, which gives the extra open bucket that
// quantile() expects at the end of counts.
RelayHistogram ServerMetrics::relayHistogram() const {
    RelayHistogram h;
    h.bounds.assign(kRelayBuckets.begin(), kRelayBuckets.end());
    for (const auto& b : relayBuckets_) h.counts.push_back(static_cast<double>(b.load()));
    return h;
}

std::optional<RelayHistogram> RelayHistogram::fromPrometheus(const std::string& text) {
    // This prefix matches only when le is the first label, and the search for the closing quote
    // and brace needs it to be the last as well. A further label on this family in prometheus()
    // would therefore make its lines unreadable here. The per-thread family has another name and
    // is passed over.
    static const std::string kBucket = "brakmoor_relay_latency_seconds_bucket{le=\"";
    RelayHistogram h;
    std::vector<double> cumulative;
    double infinite = -1;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.compare(0, kBucket.size(), kBucket) != 0) continue;
        const auto close = line.find("\"}", kBucket.size());
        if (close == std::string::npos) return std::nullopt;
        const std::string le = line.substr(kBucket.size(), close - kBucket.size());
        char* end = nullptr;
        // close + 2 steps over the quote and the brace, and strtod skips the blank after them. If
        // end has not moved there was no number, and the whole page is given up rather than read
        // with a bucket missing.
        const double count = std::strtod(line.c_str() + close + 2, &end);
        if (end == line.c_str() + close + 2 || !std::isfinite(count) || count < 0) return std::nullopt;
        // The open bucket has no finite bound, so its count is kept aside and appended after the
        // loop, wherever its line stood. infinite stays -1, which no accepted count can be, when
        // the line is absent.
        if (le == "+Inf") {
            infinite = count;
            continue;
        }
        const double bound = std::strtod(le.c_str(), &end);
        // The label must be a number to its last character, and the bounds must rise strictly; a
        // repeated bound would give a bucket of no width.
        if (end != le.c_str() + le.size() || !std::isfinite(bound) || (!h.bounds.empty() && bound <= h.bounds.back()))
            return std::nullopt;
        h.bounds.push_back(bound);
        cumulative.push_back(count);
    }
    if (h.bounds.empty() || infinite < 0) return std::nullopt;
    cumulative.push_back(infinite);
    double below = 0;
    // Differences of neighbours give the single buckets: cumulative 3, 5, 9 becomes 3, 2, 4, the
    // last being what lies above the largest bound.
    for (double c : cumulative) {
        if (c < below) return std::nullopt;  // cumulative counts never fall
        h.counts.push_back(c - below);
        below = c;
    }
    return h;
}

// Works on a copy, so neither reading changes. With different bounds the buckets cannot be
// compared, and this reading is returned whole.
RelayHistogram RelayHistogram::since(const RelayHistogram& earlier) const {
    RelayHistogram d = *this;
    if (earlier.bounds != bounds) return d;  // another server's (or a restarted one's) reading
    // The floor of zero covers a server that restarted with the same bounds and counts from the
    // start again: 10 earlier and 4 now gives 0, not -6.
    for (std::size_t i = 0; i < d.counts.size() && i < earlier.counts.size(); ++i)
        d.counts[i] = std::max(0.0, d.counts[i] - earlier.counts[i]);
    return d;
}

double RelayHistogram::total() const {
    double n = 0;
    for (double c : counts) n += c;
    return n;
}

// Walks the buckets until the running count reaches q * all, then treats that bucket's counts as
// spread evenly over its width. With bounds 0.001 and 0.002, counts 2, 2, 0 and q = 0.75, want is
// 3: the first bucket brings seen to 2, the second would reach 4, so the result is 0.001 + 0.001 *
// (3 - 2) / 2 = 0.0015.
double RelayHistogram::quantile(double q) const {
    const double all = total();
    if (all <= 0 || bounds.empty()) return 0.0;
    const double want = q * all;
    double seen = 0;
    double lower = 0;
    for (std::size_t i = 0; i < counts.size(); ++i) {
        const double n = counts[i];
        // The open last bucket is taken to end at twice the largest bound. With the server's own
        // bounds a quantile therefore stays at or below 1 second, however long the relays took.
        const double upper = i < bounds.size() ? bounds[i] : bounds.back() * 2;
        // n > 0 passes over empty buckets, which at q = 0 would divide zero by zero.
        if (seen + n >= want && n > 0) return lower + (upper - lower) * (want - seen) / n;
        seen += n;
        lower = upper;
    }
    // Reached when want lies above the total, that is with q above 1; lower is then the end of the
    // last bucket.
    return lower;
}

// labels comes without braces or a trailing comma, and before and only add what the two line forms
// need: thread="0" becomes {thread="0",le=... on bucket lines and {thread="0"} on the sum and
// count. The HELP and TYPE lines are left to the caller, since several label sets may share one
// family.
void ServerMetrics::writeRelaySeries(std::ostream& o, const std::string& name, const std::string& labels) const {
    const std::string before = labels.empty() ? std::string() : labels + ",";
    const std::string only = labels.empty() ? std::string() : "{" + labels + "}";
    std::uint64_t cumulative = 0;
    for (std::size_t i = 0; i < kRelayBuckets.size(); ++i) {
        cumulative += relayBuckets_[i].load();
        o << name << "_bucket{" << before << "le=\"" << kRelayBuckets[i] << "\"} " << cumulative << '\n';
    }
    // The +Inf line must cover everything, so the slot above the largest bound joins the running
    // total instead of being printed on its own.
    cumulative += relayBuckets_.back().load();
    o << name << "_bucket{" << before << "le=\"+Inf\"} " << cumulative << '\n';
    o << name << "_sum" << only << ' ' << static_cast<double>(relaySumMicros_.load()) / 1e6 << '\n';
    o << name << "_count" << only << ' ' << relayCount_.load() << '\n';
}

std::string ServerMetrics::prometheus() const {
    std::ostringstream o;
    auto gauge = [&](const char* name, const char* help, std::int64_t v) {
        o << "# HELP " << name << ' ' << help << "\n# TYPE " << name << " gauge\n" << name << ' ' << v << '\n';
    };
    // A figure that can fall belongs in a gauge, because Prometheus reads a falling counter as a
    // restart.
    auto counter = [&](const char* name, const char* help, std::uint64_t v) {
        o << "# HELP " << name << ' ' << help << "\n# TYPE " << name << " counter\n" << name << ' ' << v << '\n';
    };
    gauge("brakmoor_peers", "Connected clients.", peers.load());
    gauge("brakmoor_rooms", "Open rooms.", rooms.load());
    gauge("brakmoor_players_in_rooms", "Clients that are in a room.", playersInRooms.load());
    counter("brakmoor_connections_total", "Connections accepted.", connectionsTotal.load());
    counter("brakmoor_messages_in_total", "Messages received from clients.", messagesIn.load());
    counter("brakmoor_bytes_in_total", "Bytes received from clients.", bytesIn.load());
    counter("brakmoor_messages_out_total", "Messages sent, one per recipient.", messagesOut.load());
    counter("brakmoor_bytes_out_total", "Bytes sent, counted per recipient.", bytesOut.load());
    counter("brakmoor_streams_relayed_total", "Stream updates relayed.", streamsRelayed.load());
    counter("brakmoor_stale_dropped_total", "Calls and streams to views that no longer exist.", staleDropped.load());
    counter("brakmoor_forbidden_writes_total", "Writes of master-only room keys by other clients, refused as Forbidden.",
            forbiddenWrites.load());
    counter("brakmoor_datagrams_in_total", "Datagrams the socket received, valid or not.", datagramsIn.load());
    counter("brakmoor_datagrams_out_total", "Datagrams the socket sent.", datagramsOut.load());
    gauge("brakmoor_queued_bytes", "Output queued for all clients and not yet acknowledged.", queuedBytes.load());
    gauge("brakmoor_room_state_bytes", "What all rooms buffer: objects with their latest state, properties.",
          roomStateBytes.load());
    gauge("brakmoor_room_list_bytes", "Length of the largest room list last sent.", roomListBytes.load());
    gauge("brakmoor_idle_peers", "Connected clients in neither the lobby nor a room.", idlePeers.load());
    gauge("brakmoor_half_open_slots", "Connection slots held by handshakes not yet completed.", halfOpenSlots.load());
    counter("brakmoor_handshakes_refused_total", "Handshakes dropped over their address's rate.", handshakesRefused.load());
    counter("brakmoor_room_lists_held_total", "Room list updates held back until the previous one arrived.",
            roomListsHeld.load());
    counter("brakmoor_log_lines_suppressed_total", "Repeated log lines left out (each kind is counted).",
            logLinesSuppressed.load());
    o << "# HELP brakmoor_refused_total Writes refused with LimitExceeded, by the limit they would pass.\n"
         "# TYPE brakmoor_refused_total counter\n";
    // Zeros are written too, so each series exists before its first refusal.
    for (std::size_t i = 0; i < refused.size(); ++i)
        o << "brakmoor_refused_total{limit=\"" << refusalKindName(static_cast<RefusalKind>(i)) << "\"} "
          << refused[i].load() << '\n';
    // Without a directory both series are left out, so an absent gauge means not configured and a
    // 0 means configured but not available.
    if (directoryConfigured.load()) {
        gauge("brakmoor_directory_available", "1 while the room directory (Redis) answers.", directoryAvailable.load() ? 1 : 0);
        counter("brakmoor_redirects_total", "Creates and joins sent on to another game server.", redirects.load());
    }
    if (recording.load()) {
        counter("brakmoor_recorded_bytes_total", "Bytes of room recordings written to disk.", recordedBytes.load());
        counter("brakmoor_recorded_files_total", "Room recording files started.", recordedFiles.load());
        counter("brakmoor_recording_gaps_total", "Stretches of a room's traffic left out of its recording because the "
                "writer fell behind.", recordingGaps.load());
        counter("brakmoor_recording_errors_total", "Recording files that could not be opened or written.",
                recordingErrors.load());
    }
    o << "# HELP brakmoor_server_thread_cpu_seconds_total CPU time of the thread that serves the host.\n"
         "# TYPE brakmoor_server_thread_cpu_seconds_total counter\n"
      << "brakmoor_server_thread_cpu_seconds_total " << static_cast<double>(threadCpuMicros.load()) / 1e6 << '\n';
    o << "# HELP brakmoor_rejected_total Messages or connections refused, by reason.\n"
         "# TYPE brakmoor_rejected_total counter\n";
    for (std::size_t i = 0; i < rejected.size(); ++i)
        o << "brakmoor_rejected_total{reason=\"" << rejectKindName(static_cast<RejectKind>(i)) << "\"} "
          << rejected[i].load() << '\n';
    o << "# HELP brakmoor_relay_latency_seconds Time from a message's arrival to the flush of its copies.\n"
         "# TYPE brakmoor_relay_latency_seconds histogram\n";
    writeRelaySeries(o, "brakmoor_relay_latency_seconds", "");
    return o.str();
}

// Adds on top of what this object already holds, so a total has to start from a fresh
// ServerMetrics and take each server once.
void ServerMetrics::add(const ServerMetrics& o) {
    auto sum = [](auto& into, const auto& from) { into.fetch_add(from.load(), std::memory_order_relaxed); };
    sum(peers, o.peers);
    sum(rooms, o.rooms);
    sum(playersInRooms, o.playersInRooms);
    sum(connectionsTotal, o.connectionsTotal);
    sum(messagesIn, o.messagesIn);
    sum(bytesIn, o.bytesIn);
    sum(messagesOut, o.messagesOut);
    sum(bytesOut, o.bytesOut);
    sum(streamsRelayed, o.streamsRelayed);
    sum(staleDropped, o.staleDropped);
    sum(datagramsIn, o.datagramsIn);
    sum(datagramsOut, o.datagramsOut);
    sum(threadCpuMicros, o.threadCpuMicros);
    sum(redirects, o.redirects);
    sum(forbiddenWrites, o.forbiddenWrites);
    for (std::size_t i = 0; i < rejected.size(); ++i) sum(rejected[i], o.rejected[i]);
    for (std::size_t i = 0; i < refused.size(); ++i) sum(refused[i], o.refused[i]);
    sum(queuedBytes, o.queuedBytes);
    sum(roomStateBytes, o.roomStateBytes);
    // Each value is the length of one list, so 300 and 500 give 500. The load and the store are
    // two steps, so only one thread at a time may add into the same total.
    roomListBytes.store(std::max(roomListBytes.load(), o.roomListBytes.load()));
    sum(idlePeers, o.idlePeers);
    sum(halfOpenSlots, o.halfOpenSlots);
    sum(handshakesRefused, o.handshakesRefused);
    sum(roomListsHeld, o.roomListsHeld);
    sum(logLinesSuppressed, o.logLinesSuppressed);
    // Adding slot by slot works because kRelayBuckets is the same for every ServerMetrics;
    // finished quantiles could not be added like this.
    for (std::size_t i = 0; i < relayBuckets_.size(); ++i) sum(relayBuckets_[i], o.relayBuckets_[i]);
    sum(relayCount_, o.relayCount_);
    sum(relaySumMicros_, o.relaySumMicros_);
    // Both flags are worked out before either is stored, since available needs the old
    // directoryConfigured. A side without a directory does not count against the other: a fresh
    // total plus an available server gives true, and a further configured but unavailable one
    // turns it false. With no directory on either side the result is false.
    bool configured = directoryConfigured.load() || o.directoryConfigured.load();
    bool available = (!directoryConfigured.load() || directoryAvailable.load()) &&
                     (!o.directoryConfigured.load() || o.directoryAvailable.load());
    directoryConfigured.store(configured);
    directoryAvailable.store(configured && available);
}

// The pointers are used without a null check. A thread's label is its position in the vector, so
// the order must stay the same from page to page or the series would swap threads.
std::string ServerMetrics::prometheusThreads(const std::vector<const ServerMetrics*>& threads) {
    std::ostringstream o;
    // Writes the header once and then every thread's sample, because the text format wants the
    // lines of one family together.
    auto family = [&](const char* name, const char* type, const char* help, auto value) {
        o << "# HELP " << name << ' ' << help << "\n# TYPE " << name << ' ' << type << '\n';
        for (std::size_t i = 0; i < threads.size(); ++i)
            o << name << "{thread=\"" << i << "\"} " << value(*threads[i]) << '\n';
    };
    family("brakmoor_thread_peers", "gauge", "Connected clients of one service thread.",
           [](const ServerMetrics& m) { return m.peers.load(); });
    family("brakmoor_thread_rooms", "gauge", "Open rooms of one service thread.",
           [](const ServerMetrics& m) { return m.rooms.load(); });
    family("brakmoor_thread_players_in_rooms", "gauge", "Clients in a room of one service thread.",
           [](const ServerMetrics& m) { return m.playersInRooms.load(); });
    family("brakmoor_thread_messages_out_total", "counter", "Messages one service thread sent, one per recipient.",
           [](const ServerMetrics& m) { return m.messagesOut.load(); });
    family("brakmoor_thread_datagrams_in_total", "counter", "Datagrams the socket of one service thread received.",
           [](const ServerMetrics& m) { return m.datagramsIn.load(); });
    family("brakmoor_thread_datagrams_out_total", "counter", "Datagrams the socket of one service thread sent.",
           [](const ServerMetrics& m) { return m.datagramsOut.load(); });
    family("brakmoor_thread_cpu_seconds_total", "counter", "CPU time of one service thread.",
           [](const ServerMetrics& m) { return static_cast<double>(m.threadCpuMicros.load()) / 1e6; });
    o << "# HELP brakmoor_thread_relay_latency_seconds Time from a message's arrival to the flush of its copies, "
         "per service thread.\n# TYPE brakmoor_thread_relay_latency_seconds histogram\n";
    // Each thread adds a complete histogram under its own label; writeRelaySeries starts its
    // running total anew on every call.
    for (std::size_t t = 0; t < threads.size(); ++t)
        threads[t]->writeRelaySeries(o, "brakmoor_thread_relay_latency_seconds", "thread=\"" + std::to_string(t) + "\"");
    return o.str();
}

}  // namespace bm::server
