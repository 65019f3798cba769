// brakmoor-load: many simulated players in many rooms streaming at a fixed rate over real UDP.
//
// Rooms are spread over worker threads; each thread drives its players through one ENet host with
// one peer per player (so the server sees one connection per player). Every player greets, the
// first player of each room creates it and the others join, each instantiates one object and then
// streams the ten-value player state plus its send time at --rate per second. Send phases are
// spread evenly over the period across all players (--phase spread), drawn at random (random), or
// the same for everybody (aligned); --payload-bytes adds a value of that size that changes with
// every update, for comparisons at other message sizes.
// Receivers decode every update and take the relay latency as receive time minus send time, both
// read from this process's steady clock. The report is one JSON object, with the tool's own CPU
// use: a client thread that was busy nearly all the time, or sends that fell behind their
// schedule, make the tool the limit of the run, and the report says so in "warning".
//
// With several servers (--server A,B,C, or --embedded-servers N with --directory) the servers
// share a room directory: room r's creator greets server r mod N and each joiner the next ones in
// turn, so creates land on the least loaded server and most joins are redirected; players follow
// redirects as the room client does (connect to the named server, send the operation again,
// directed).
#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <array>
#include <cmath>
#include <cstring>
#include <iomanip>
#include <iostream>
#include <sstream>
#include <map>
#include <random>
#include <thread>
#include <time.h>
#include <vector>

#include <httplib.h>

#include "platform/net/EnetTransport.h"
#include "platform/net/Protocol.h"
#include "platform/net/StreamDecoder.h"
#include "platform/net/StreamEncoder.h"
#include "server/EmbeddedServer.h"

using namespace bm;
using namespace bm::net;

namespace {

// Seconds on the steady clock as a double. The worker threads and main share this clock's epoch,
// so a stamp taken by one worker can be subtracted from a time read by another, and wall clock
// adjustments do not disturb the latencies.
double steadyNow() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Latency histogram in 10 µs bins up to one second.
struct Histogram {
    // 100000 bins of 10 µs cover one second. The vector has one bin more, which collects the
    // samples of one second and above.
    static constexpr std::size_t kBins = 100000;
    std::vector<std::uint32_t> bins = std::vector<std::uint32_t>(kBins + 1, 0);
    std::uint64_t count = 0;
    // The bin index is the time in units of 10 µs, cut down to a whole number: 2.505 ms gives
    // 250.5 and lands in bin 250. Negative times are raised to 0 before the cast, because
    // converting a negative double to an unsigned type is undefined.
    void add(double seconds) {
        auto i = static_cast<std::size_t>(std::max(0.0, seconds) * 1e5);
        ++bins[std::min(i, kBins)];
        ++count;
    }
    // Adds bin by bin with this histogram's size as the bound, so both sides must have the same
    // number of bins, as the member initializer gives them.
    void merge(const Histogram& o) {
        for (std::size_t i = 0; i < bins.size(); ++i) bins[i] += o.bins[i];
        count += o.count;
    }
    // Walks the bins until the running total reaches the rank ceil(q * count), then returns the
    // middle of that bin in milliseconds. With 5 samples and q = 0.5 the rank is 3; if the third
    // smallest sample is in bin 250, the result is 250.5 * 0.01 = 2.505 ms. An empty histogram
    // gives 0, and a rank in the last bin gives 1000.005, meaning one second or more.
    double quantileMs(double q) const {
        if (count == 0) return 0;
        auto want = static_cast<std::uint64_t>(std::ceil(q * static_cast<double>(count)));
        std::uint64_t seen = 0;
        for (std::size_t i = 0; i < bins.size(); ++i) {
            seen += bins[i];
            if (seen >= want) return (static_cast<double>(i) + 0.5) * 0.01;
        }
        return 1000.0;
    }
};

// Filled by main before the workers start. They read it through a reference and without a lock, so
// nothing in it may change once their threads run.
struct Options {
    std::string server;
    // The comma-separated text of server, split by main. Workers take an index modulo its size, so
    // main refuses to go on when it is empty.
    std::vector<std::string> servers;
    int rooms = 50;
    int players = 30;
    double rate = 20;
    double seconds = 10;
    double warmup = 2;
    int threads = 8;
    std::string phase = "spread";  // aligned, spread or random
    int payloadBytes = 0;
    std::string gameVersion = "load";
};

// The usual path is Connecting, Greeting, then Joining for a room's creator or WaitingForRoom and
// Joining for the others, then Streaming. A redirect leads back to Connecting, and a join that
// finds no room leads back to WaitingForRoom.
enum class Phase { Connecting, Greeting, WaitingForRoom, Joining, Streaming, Failed };

struct SimPlayer {
    int room = 0;
    int index = 0;
    // Changes when the player is redirected, so Worker::byPeer_ must be updated together with it.
    PeerId peer = 0;
    Phase phase = Phase::Connecting;
    std::int32_t actor = 0;
    std::int32_t view = 0;
    // Absolute time on the steadyNow() clock, as is joinAfter. It is advanced by whole periods, so
    // the schedule does not drift with the length of the worker's passes.
    double nextSend = 0;
    double joinAfter = 0;
    // Belongs to one player because it remembers what was sent before: a value that repeats is
    // left out of later updates.
    StreamEncoder encoder;
    std::uint64_t bytesUp = 0, bytesDown = 0;
    bool directed = false;  // the next create or join follows a redirect
    std::string payload;    // --payload-bytes, changed at every update
    std::uint32_t updates = 0;
};

// Deliveries are also counted per window of the measurement, so a report shows whether players
// kept receiving all along (the lowest window) and not only on average.
constexpr double kWindowSeconds = 0.5;

// Written by a single worker thread and read by main only after that thread is joined, which is
// why plain integers are enough here.
struct ThreadResult {
    Histogram latency;
    std::uint64_t deliveries = 0;
    // Grows as deliveries arrive, so windows at the end without a delivery are absent. main counts
    // those as zero.
    std::vector<std::uint64_t> windows;
    // bytesUp and bytesDown add up the messages themselves, while wireUp and wireDown come from
    // the counters of the ENet host.
    std::uint64_t bytesUp = 0, bytesDown = 0, wireUp = 0, wireDown = 0;
    std::uint64_t errors = 0;
    std::uint64_t redirects = 0;
    double cpuSeconds = 0;       // this thread's CPU time while measuring
    std::uint64_t sends = 0;     // stream updates sent while measuring
    std::uint64_t lateSends = 0;  // of them, sent a whole period or more behind their schedule
    // Reason given to Worker::fail, with the number of players that failed for it.
    std::map<std::string, std::uint64_t> failures;
    int clients = 0;
};

// The clock covers the calling thread alone, so a worker has to call this itself; from main it
// would measure main.
double threadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The send time must stay the first value, because the receiver in Worker::handle takes element 0
// as the stamp. The seed shifts the player along a circle of radius 20, and the rotations use half
// the angle as quaternions require. The names and animation texts stay the same from update to
// update, while the positions move.
std::vector<Value> playerState(double t, int seed, double stamp, const std::string& payload) {
    float a = static_cast<float>(t + seed);
    std::vector<Value> state{stamp,
            Vector3(std::sin(a) * 20, 1.0f, std::cos(a) * 20),
            Quaternion(0, std::sin(a / 2), 0, std::cos(a / 2)),
            std::string("Player ") + std::to_string(seed),
            Vector3(std::sin(a) * 20, 2.7f, std::cos(a) * 20),
            Quaternion(0.05f, std::sin(a / 2), 0, std::cos(a / 2)),
            std::string("Team Blue"),
            std::string("walk"),
            std::string("Null"),
            std::string("MK16"),
            std::string("Walking")};
    // Appended at the end so that the stamp keeps index 0. Without a payload the list has 11
    // values, the stamp and the ten of the player state; with one it has 12.
    if (!payload.empty()) state.emplace_back(payload);
    return state;
}

// One client thread's share of the rooms. The ENet host, the players and the result are touched by
// that thread alone while it runs; the four atomics are the only state it exchanges with main
// during the run.
class Worker {
public:
    // Keeps references to the options and the atomics, so they must outlive the worker. main
    // declares them before its list of workers for that reason.
    Worker(const Options& o, std::vector<int> rooms, std::atomic<int>& ready, std::atomic<bool>& measuring,
           std::atomic<bool>& stop, std::atomic<double>& measureStart)
        : o_(o), rooms_(std::move(rooms)), ready_(ready), measuring_(measuring), stop_(stop), measureStart_(measureStart) {}

    // The body of a client thread: opens the connections, then repeats poll, handle, tick and
    // flush until main sets stop. main turns measuring on and off in between, and this loop reacts
    // to the change by noting its counters.
    void run() {
        // Twice the players: a redirected player connects anew while its old connection closes.
        host_ = EnetTransport::client(2 * rooms_.size() * static_cast<std::size_t>(o_.players) + 1);
        if (!host_) {
            // Without a host none of these players can run. They count as errors and also as
            // ready, because main waits for the ready count to reach the total and would otherwise
            // sit out its whole deadline.
            result.errors += rooms_.size() * static_cast<std::size_t>(o_.players);
            ready_ += static_cast<int>(rooms_.size()) * o_.players;
            return;
        }
        host_->setPeerTimeout(10000, 30000);
        // Seeded with the worker's first room, so random phases are drawn the same way again in a
        // run with the same rooms and threads, and differ between workers.
        std::mt19937 rng(static_cast<unsigned>(rooms_.empty() ? 0 : rooms_[0]));
        std::uniform_real_distribution<double> phase(0, 1.0 / o_.rate);
        // The players of the whole run and not of this worker, since the slots below are shared
        // out over all workers.
        const double players = static_cast<double>(o_.rooms) * o_.players;
        double t0 = steadyNow();
        for (int r : rooms_)
            for (int i = 0; i < o_.players; ++i) {
                SimPlayer p;
                p.room = r;
                p.index = i;
                // With three servers, the creator of room 4 goes to server 4 % 3 = 1 and the next
                // two players go to servers 2 and 0.
                p.peer = host_->connect(o_.servers[static_cast<std::size_t>(r + i) % o_.servers.size()]);
                // A peer id of 0 means that no connection could be started.
                if (p.peer == 0) p.phase = Phase::Failed, ++result.errors;
                // Spread: every player of the run has its own slot of the period, the players of a
                // room far apart, so no two become ready to send at the same moment.
                const double slot = (static_cast<double>(i) * o_.rooms + r) / players;
                // For 50 rooms of 30 players at 20 updates a second, player 1 of room 3 has slot
                // (1 * 50 + 3) / 1500 = 0.0353 of the period, about 1.77 ms after t0. Neighbours
                // within a room are 50 / 1500 of the period apart, about 1.67 ms.
                p.nextSend = t0 + (o_.phase == "aligned" ? 0 : o_.phase == "random" ? phase(rng) : slot / o_.rate);
                // Sets the length once. tick() later overwrites characters at the front without
                // changing the size.
                if (o_.payloadBytes > 0) p.payload.assign(static_cast<std::size_t>(o_.payloadBytes), 'x');
                // Taken before the push, when the size equals the index the player is about to
                // get. An index is stored because the vector may move its elements while it is
                // being filled.
                byPeer_[p.peer] = players_.size();
                players_.push_back(std::move(p));
            }
        result.clients = static_cast<int>(players_.size());
        std::vector<TransportEvent> events;
        bool wasMeasuring = false;
        std::uint64_t wireUp0 = 0, wireDown0 = 0;
        double cpu0 = 0;
        while (!stop_) {
            events.clear();
            host_->poll(events, 0);
            // Read once after the poll and used for the whole pass, so all messages of one poll
            // share a receive time. The wait until the thread got round to polling is therefore
            // part of the latency.
            double now = steadyNow();
            // Loaded once per pass, so that the messages and the sends of a pass agree on whether
            // they count.
            bool m = measuring_;
            // The first pass of the measurement. Notes the totals so far and clears the players'
            // byte counts, which keeps connecting and warm-up out of the figures.
            if (m && !wasMeasuring) {
                wireUp0 = totalSent();
                wireDown0 = totalReceived();
                cpu0 = threadCpuSeconds();
                for (auto& p : players_) p.bytesUp = p.bytesDown = 0;
            }
            // The first pass after the measurement, so the CPU time of winding down is left out.
            if (!m && wasMeasuring) result.cpuSeconds = threadCpuSeconds() - cpu0;
            wasMeasuring = m;
            for (auto& ev : events) handle(ev, now, m);
            // Runs after the events, so a player that has just joined can send its first update in
            // the same pass.
            for (auto& p : players_) tick(p, now, m);
            host_->flush();
            // Sleeps only when nothing arrived. Under load the thread polls again at once; when
            // idle it gives up the core for about 200 µs, which is small beside a send period.
            if (events.empty()) std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        // stop may be set before the loop has seen measuring go off; the CPU time is then still
        // open and is taken here.
        if (wasMeasuring) result.cpuSeconds = threadCpuSeconds() - cpu0;
        result.wireUp = totalSent() - wireUp0;
        result.wireDown = totalReceived() - wireDown0;
        for (auto& p : players_) {
            result.bytesUp += p.bytesUp;
            result.bytesDown += p.bytesDown;
        }
        // Leaves the server without waiting for its timeout. The flush must follow, since the loop
        // that normally sends queued output has ended.
        for (auto& p : players_) host_->disconnect(p.peer);
        host_->flush();
    }

    ThreadResult result;

private:
    std::uint64_t totalSent() const { return host_->bytesSent(); }
    std::uint64_t totalReceived() const { return host_->bytesReceived(); }

    // The size is added before the bytes are moved into the packet, because b must not be relied
    // on afterwards. The defaults suit greetings and room operations; stream updates pass their
    // own channel and delivery.
    void send(SimPlayer& p, Bytes b, Channel c = Channel::Reliable, Delivery d = Delivery::Reliable) {
        p.bytesUp += b.size();
        host_->send(p.peer, c, d, makePacket(std::move(b)));
    }

    std::string roomName(int r) const { return "load-" + std::to_string(r); }

    // ready_ counts players that have settled, by streaming or by failing, and main starts the
    // warm-up when it reaches the total.
    void becomeReady(SimPlayer& p) {
        p.phase = Phase::Streaming;
        ++ready_;
    }

    // A player is counted as failed once: a rejection is often followed by a disconnect, and the
    // early return keeps the first reason and ignores the second.
    void fail(SimPlayer& p, const char* why) {
        if (p.phase == Phase::Failed) return;
        ++result.failures[why];
        // A streaming player was already counted by becomeReady(). One that fails earlier must be
        // counted here, or main would wait for it.
        if (p.phase != Phase::Streaming) ++ready_;
        p.phase = Phase::Failed;
        ++result.errors;
    }

    // Moves one player along its phases as the server answers, and takes the figures from the
    // stream updates it receives. Operations that have to wait are only scheduled here, and tick()
    // sends them.
    void handle(const TransportEvent& ev, double now, bool measuring) {
        auto it = byPeer_.find(ev.peer);
        // Events of a connection given up after a redirect end here, because its entry was erased.
        // Its disconnect therefore does not fail the player, who is already on a new connection.
        if (it == byPeer_.end()) return;
        SimPlayer& p = players_[it->second];
        if (ev.type == TransportEvent::Type::Connected) {
            HelloMsg h;
            h.appId = "brakmoor-load";
            h.gameVersion = o_.gameVersion;
            h.nickname = "load " + std::to_string(p.room) + "." + std::to_string(p.index);
            send(p, encodeHello(h));
            p.phase = Phase::Greeting;
            return;
        }
        if (ev.type == TransportEvent::Type::Disconnected) {
            fail(p, p.phase == Phase::Connecting ? "connect failed" : "disconnected");
            return;
        }
        const Bytes& b = *ev.data;
        // The op is read from b[0] and the readers below are given b.size() - 1 bytes, which would
        // wrap around for an empty message.
        if (b.empty()) return;
        p.bytesDown += b.size();
        auto op = static_cast<Op>(b[0]);
        switch (op) {
            case Op::Welcome:
                // Player 0 creates the room. A redirected joiner sends its join at once, since the
                // redirect named the server to use, and marks it as directed. The other joiners
                // first give the creator half a second.
                if (p.index == 0) {
                    RoomOptionsMsg ro;
                    ro.maxPlayers = o_.players;
                    send(p, encodeCreateRoom(roomName(p.room), ro, {{"MapName", std::string("Harbour")}}, {}, p.directed));
                    p.phase = Phase::Joining;
                } else if (p.directed) {
                    send(p, encodeJoinRoom(roomName(p.room), {}, true));
                    p.phase = Phase::Joining;
                } else {
                    p.phase = Phase::WaitingForRoom;
                    p.joinAfter = now + 0.5;
                }
                return;
            case Op::JoinedRoom: {
                // Starts after the op byte, which has been read already.
                ByteReader r(b.data() + 1, b.size() - 1);
                auto m = decodeJoinedRoom(r, CodecLimits{}, {});
                if (!m) return fail(p, "bad joined-room message");
                p.actor = m->actor;
                // The first view id in the actor's own range: actor 3 gets 3 * kViewIdStride + 1.
                // Players of one room have different actors, so their views do not collide.
                p.view = p.actor * kViewIdStride + 1;
                // The object is announced before streaming begins, because the updates refer to it
                // by this view id.
                send(p, encodeInstantiate({p.view, 0, "PlayerBlue", Vector3(), Quaternion(0, 0, 0, 1), 0, {}}, false));
                becomeReady(p);
                return;
            }
            case Op::OpFailed: {
                // The creator may not be there yet: try again shortly.
                if (p.index != 0 && b.size() > 2 && static_cast<ErrorCode>(b[2]) == ErrorCode::RoomNotFound) {
                    p.phase = Phase::WaitingForRoom;
                    p.joinAfter = now + 0.2;
                    return;
                }
                return fail(p, "create or join failed");
            }
            case Op::Reject:
            case Op::Goodbye: return fail(p, "rejected by the server");
            case Op::Redirect: {
                ByteReader r(b.data() + 1, b.size() - 1);
                auto m = decodeRedirect(r, CodecLimits{});
                // A player that is already following a redirect does not follow another one, so
                // servers that disagree cannot send it back and forth.
                if (!m || p.directed) return fail(p, "bad redirect");
                host_->disconnect(p.peer);
                // Has to happen before the old connection reports its end, so that handle() no
                // longer finds a player for it.
                byPeer_.erase(p.peer);
                p.peer = host_->connect(m->address);
                if (p.peer == 0) return fail(p, "redirect to an unusable address");
                // The index is recovered from the element's address. This works because players_
                // gets no new elements once the loop has started.
                byPeer_[p.peer] = static_cast<std::size_t>(&p - players_.data());
                // Makes the answer to the next Welcome a directed operation, sent without the
                // usual delay.
                p.directed = true;
                p.phase = Phase::Connecting;
                ++result.redirects;
                return;
            }
            case Op::Stream: {
                // Unlike the other readers this one starts at the op byte, as readViewId() is
                // given the whole message.
                ByteReader r(b.data(), b.size());
                auto id = StreamDecoder::readViewId(r);
                if (!id) {
                    ++result.errors;
                    return;
                }
                auto values = decoders_[*id].decode(r, CodecLimits{}, {});
                if (!values || values->empty()) {
                    ++result.errors;
                    return;
                }
                // Checked after decoding and not before. Updates leave out repeated values, so the
                // decoder has to see the warm-up traffic as well in order to understand later
                // updates.
                if (!measuring) return;
                // An update whose first value is not a double still counts as a delivery but adds
                // no latency sample.
                if (auto stamp = std::get_if<double>(&(*values)[0])) result.latency.add(now - *stamp);
                ++result.deliveries;
                // now is read before measuring is loaded, so in the first pass it can lie just
                // before the start. The difference would be negative and must not be turned into
                // an unsigned index.
                if (double start = measureStart_.load(); now >= start) {
                    // A delivery 1.3 s after the start gives 1.3 / 0.5 = 2.6 and belongs to window
                    // 2.
                    auto w = static_cast<std::size_t>((now - start) / kWindowSeconds);
                    // Bounds the vector. 100000 windows are 50000 seconds, far beyond the 3600
                    // that --seconds accepts.
                    if (w < 100000) {
                        if (result.windows.size() <= w) result.windows.resize(w + 1, 0);
                        ++result.windows[w];
                    }
                }
                return;
            }
            default: return;
        }
    }

    // Does what is due by time for one player: the delayed join, or the next stream update. At
    // most one update leaves per call.
    void tick(SimPlayer& p, double now, bool measuring) {
        if (p.phase == Phase::WaitingForRoom && now >= p.joinAfter) {
            // A retry is an ordinary join again, so the server may answer it with a redirect and
            // handle() will follow that.
            p.directed = false;
            send(p, encodeJoinRoom(roomName(p.room), {}));
            p.phase = Phase::Joining;
            return;
        }
        if (p.phase != Phase::Streaming || now < p.nextSend) return;
        // Counted on from the planned time and not from now, so small delays of the loop do not
        // lower the average rate.
        p.nextSend += 1.0 / o_.rate;
        // Still behind after adding a period means a whole period was missed. At 20 per second
        // with an update due at 10.00, sending at 10.03 plans the next for 10.05 and is on time;
        // sending at 10.06 is late and plans the next for 10.11.
        const bool late = p.nextSend < now;
        if (late) p.nextSend = now + 1.0 / o_.rate;  // fell behind: skip, do not burst
        if (measuring) {
            ++result.sends;
            if (late) ++result.lateSends;
        }
        if (!p.payload.empty()) {
            // A value that repeats is sent once; this one changes, so it travels every time.
            const std::string count = std::to_string(++p.updates);
            // Writes the counter over the front and keeps the length: a payload of "xxxx" becomes
            // "12xx" at update 12. A counter longer than the payload is cut to its size.
            p.payload.replace(0, std::min(count.size(), p.payload.size()), count, 0, p.payload.size());
        }
        // The stamp is read afresh, because now dates from the start of the pass and would add the
        // work for earlier players to the latency. The seed is distinct per player, as a room has
        // at most 64: player 7 of room 3 gets 307.
        EncodedStream s = p.encoder.encode(p.view, playerState(now, p.room * 100 + p.index, steadyNow(), p.payload));
        // A lost ordinary update is soon followed by a newer one, so it is not worth resending.
        // Keyframes go reliably because later updates build on them.
        send(p, std::move(s.bytes), Channel::Stream, s.keyframe ? Delivery::Reliable : Delivery::Unreliable);
    }

    const Options& o_;
    std::vector<int> rooms_;
    std::atomic<int>& ready_;
    std::atomic<bool>& measuring_;
    std::atomic<bool>& stop_;
    std::atomic<double>& measureStart_;
    std::unique_ptr<EnetTransport> host_;
    std::vector<SimPlayer> players_;
    // From a connection to the index in players_. A redirect erases the old entry and adds one for
    // the new connection.
    std::map<PeerId, std::size_t> byPeer_;
    std::map<std::int32_t, StreamDecoder> decoders_;
};

}  // namespace

// Returns 0 for a run without errors, 1 when an embedded server does not start, 2 for unusable
// options and 3 when players failed or messages could not be decoded; the report is printed in the
// last case too.
int main(int argc, char** argv) {
    CLI::App app{"brakmoor-load: simulated players streaming through a Brakmoor room server"};
    Options o;
    std::string report = "json";
    bool embedded = false;
    double turnMs = 1.0;
    double flushMs = 0.0;
    std::string directory;
    int embeddedServers = 0;
    std::string metricsUrl;
    app.add_option("--server,-s", o.server,
                   "Server address HOST:PORT, or several separated by commas that share a room directory "
                   "(not needed with --embedded)");
    app.add_flag("--embedded", embedded, "Start a server in this process on a free loopback port and load it");
    app.add_option("--embedded-servers", embeddedServers,
                   "Start this many servers in this process, joined by the room directory of --directory")
        ->check(CLI::Range(1, 64));
    app.add_option("--directory", directory, "Room directory redis://HOST:PORT of the embedded servers");
    app.add_option("--turn-ms", turnMs, "Service turn of the embedded server in milliseconds")
        ->check(CLI::Range(0.05, 50.0))
        ->capture_default_str();
    app.add_option("--flush-ms", flushMs, "Flush interval per client of the embedded server in milliseconds (0: every turn)")
        ->check(CLI::Range(0.0, 50.0))
        ->capture_default_str();
    app.add_option("--rooms,-r", o.rooms, "Rooms")->check(CLI::Range(1, 10000))->capture_default_str();
    app.add_option("--players,-p", o.players, "Players per room")->check(CLI::Range(1, 64))->capture_default_str();
    app.add_option("--rate", o.rate, "Stream updates per player and second")->check(CLI::Range(0.1, 200.0))->capture_default_str();
    app.add_option("--seconds", o.seconds, "Length of the measurement")->check(CLI::Range(0.5, 3600.0))->capture_default_str();
    app.add_option("--warmup", o.warmup, "Seconds of streaming before measuring")->check(CLI::Range(0.0, 600.0))->capture_default_str();
    app.add_option("--threads,-t", o.threads, "Client threads")->check(CLI::Range(1, 256))->capture_default_str();
    bool aligned = false;
    app.add_option("--phase", o.phase,
                   "Send phases: spread (evenly over the period across all players), random, or aligned (all at once)")
        ->check(CLI::IsMember({"aligned", "spread", "random"}))
        ->capture_default_str();
    app.add_flag("--aligned", aligned, "The same as --phase aligned");
    app.add_option("--payload-bytes", o.payloadBytes, "Bytes of extra payload in every stream update")
        ->check(CLI::Range(0, 1024))
        ->capture_default_str();
    app.add_option("--metrics-url", metricsUrl,
                   "A given server's Prometheus page (http://HOST:PORT/metrics): its relay histogram over the "
                   "measurement is reported beside the end-to-end figures");
    app.add_option("--report", report, "Report format")->check(CLI::IsMember({"json"}))->capture_default_str();
    try {
        app.parse(argc, argv);
        // Applied after parsing, so --aligned wins over --phase wherever it stands on the command
        // line.
        if (aligned) o.phase = "aligned";
        // These checks throw inside the try block, so they produce the same message form and exit
        // code as the parser's own errors.
        if (!embedded && embeddedServers == 0 && o.server.empty())
            throw CLI::ValidationError("--server", "give --server HOST:PORT, --embedded or --embedded-servers");
        // A search that may only match at position 0 is a prefix test. serverHistograms() cuts off
        // these seven characters without looking again.
        if (!metricsUrl.empty() && metricsUrl.rfind("http://", 0) != 0)
            throw CLI::ValidationError("--metrics-url", "must be http://HOST:PORT/PATH");
        if (embeddedServers > 0 && directory.empty())
            throw CLI::ValidationError("--embedded-servers", "needs --directory redis://HOST:PORT");
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        std::cerr << "brakmoor-load: " << e.what() << "\nRun 'brakmoor-load --help' for the options.\n";
        return 2;
    }

    std::vector<std::unique_ptr<server::EmbeddedServer>> srvs;
    if (embedded || embeddedServers > 0) {
        server::EmbeddedServerOptions so;
        so.turnSeconds = turnMs / 1000.0;
        so.flushSeconds = flushMs / 1000.0;
        // 4095 is the most peers an ENet host can have. 50 rooms of 30 players ask for 1500 + 16 =
        // 1516.
        so.maxPeers = std::min<std::size_t>(4095, static_cast<std::size_t>(o.rooms) * static_cast<std::size_t>(o.players) + 16);
        so.limits.maxPlayersPerRoom = std::max(so.limits.maxPlayersPerRoom, o.players);
        // Every simulated player comes from this machine's one address, all at once.
        so.limits.maxConnectionsPerAddress = 0;
        so.limits.handshakesPerSecond = 0;
        so.directory.url = directory;
        std::string error;
        // With embedded servers a given --server is replaced by the addresses they report below.
        o.server.clear();
        // --embedded alone leaves embeddedServers at 0, and one server is started.
        for (int i = 0; i < std::max(1, embeddedServers); ++i) {
            auto s = server::EmbeddedServer::startEnet(so, &error);
            if (!s) {
                std::cerr << "brakmoor-load: " << error << '\n';
                return 1;
            }
            o.server += (o.server.empty() ? "" : ",") + s->address();
            srvs.push_back(std::move(s));
        }
        // The servers must know each other before the first create picks one.
        double until = steadyNow() + 10.0;
        // Waits ten seconds at most and then goes on with what the servers know. Without a
        // directory the first test ends the loop, so directory() is not used.
        while (!directory.empty() && steadyNow() < until &&
               !std::all_of(srvs.begin(), srvs.end(), [&](auto& s) { return s->directory()->servers().size() == srvs.size(); }))
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Splits at commas and skips empty entries, so "A,,B" gives two servers. After the last entry
    // start is one past the length, which ends the loop.
    for (std::size_t start = 0; start <= o.server.size();) {
        std::size_t comma = o.server.find(',', start);
        if (comma == std::string::npos) comma = o.server.size();
        if (comma > start) o.servers.push_back(o.server.substr(start, comma - start));
        start = comma + 1;
    }
    if (o.servers.empty()) {
        std::cerr << "brakmoor-load: no server address\n";
        return 2;
    }

    // No more threads than rooms, so each worker gets at least one; a room is not divided between
    // workers.
    int threads = std::min(o.threads, o.rooms);
    std::vector<std::vector<int>> split(static_cast<std::size_t>(threads));
    // Deals the rooms out in turn: 50 rooms on 8 threads give the first two workers 7 rooms and
    // the other six 6.
    for (int r = 0; r < o.rooms; ++r) split[static_cast<std::size_t>(r % threads)].push_back(r);
    std::atomic<int> ready{0};
    std::atomic<bool> measuring{false}, stop{false};
    // So far in the future that no delivery falls into a window until the real start is stored.
    std::atomic<double> measureStart{1e300};
    std::vector<std::unique_ptr<Worker>> workers;
    std::vector<std::thread> running;
    for (auto& rooms : split) workers.push_back(std::make_unique<Worker>(o, rooms, ready, measuring, stop, measureStart));
    // The thread refers to the element of workers, so that vector must be complete before the
    // first thread starts and must not change while they run.
    for (auto& w : workers) running.emplace_back([&w] { w->run(); });

    int total = o.rooms * o.players;
    // After a minute the run goes ahead with the players that made it; clients_ready in the report
    // shows how many had settled.
    double deadline = steadyNow() + 60.0;
    while (ready < total && steadyNow() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::this_thread::sleep_for(std::chrono::duration<double>(o.warmup));
    auto messagesOut = [&] {
        std::uint64_t n = 0;
        for (auto& s : srvs) n += s->metrics().messagesOut.load();
        return n;
    };
    // The servers' own relay histograms over the measurement: the embedded ones' counters, or the
    // given server's /metrics page.
    // With the histograms, the servers' datagrams and CPU time (summed over servers and threads),
    // so a run shows its datagrams per second and the server's cost per datagram.
    std::array<double, 3> counters{};  // datagrams in, datagrams out, CPU seconds
    // Returns the histograms and, as a side effect, replaces counters. The caller must copy
    // counters before calling again. The order is the same in each call, embedded servers first,
    // so that the lists from before and after can be compared by index.
    auto serverHistograms = [&] {
        std::vector<server::RelayHistogram> h;
        counters = {};
        for (auto& s : srvs) {
            h.push_back(s->metrics().relayHistogram());
            counters[0] += static_cast<double>(s->metrics().datagramsIn.load());
            counters[1] += static_cast<double>(s->metrics().datagramsOut.load());
            counters[2] += static_cast<double>(s->metrics().threadCpuMicros.load()) / 1e6;
        }
        if (!metricsUrl.empty()) {
            const std::string rest = metricsUrl.substr(7);
            const auto slash = rest.find('/');
            httplib::Client http("http://" + rest.substr(0, slash));
            // Short timeouts, because the second call happens while the players are still
            // streaming and an unreachable page should not hold up the end.
            http.set_connection_timeout(2);
            http.set_read_timeout(2);
            auto res = http.Get(slash == std::string::npos ? "/metrics" : rest.substr(slash));
            if (res && res->status == 200) {
                if (auto parsed = server::RelayHistogram::fromPrometheus(res->body)) h.push_back(*parsed);
                const char* names[] = {"brakmoor_datagrams_in_total ", "brakmoor_datagrams_out_total ",
                                       "brakmoor_server_thread_cpu_seconds_total "};
                for (std::size_t i = 0; i < 3; ++i) {
                    // The line break in front and the space at the end of the name make this match
                    // a whole metric name at the start of a line, and not a HELP or TYPE line or a
                    // longer name.
                    auto at = res->body.find(std::string("\n") + names[i]);
                    if (at == std::string::npos) continue;
                    double v = std::strtod(res->body.c_str() + at + 1 + std::strlen(names[i]), nullptr);
                    // Text such as NaN or Inf is valid to strtod and would spoil the sums, so it
                    // is left out.
                    if (std::isfinite(v) && v >= 0) counters[i] += v;
                }
            }
        }
        return h;
    };
    const std::vector<server::RelayHistogram> histograms0 = serverHistograms();
    const std::array<double, 3> counters0 = counters;
    std::uint64_t relayed0 = messagesOut();
    double start = steadyNow();
    // Stored before measuring is switched on, so a worker that sees measuring also sees the real
    // start.
    measureStart = start;
    measuring = true;
    std::this_thread::sleep_for(std::chrono::duration<double>(o.seconds));
    measuring = false;
    // Measured and not taken from the option, since a sleep can last longer than asked. The rates
    // below divide by it.
    double elapsed = steadyNow() - start;
    std::uint64_t relayed = messagesOut() - relayed0;
    const std::vector<server::RelayHistogram> histograms1 = serverHistograms();
    const std::array<double, 3> counters1 = counters;
    nlohmann::json roomsPerServer = nlohmann::json::array();
    // Read while the players are still connected; after stop they leave and the rooms would empty.
    for (auto& s : srvs) roomsPerServer.push_back(s->metrics().rooms.load());
    stop = true;
    for (auto& t : running) t.join();

    ThreadResult all;
    // Only complete windows are compared. A run of 10.2 s has 20, and the remaining 0.2 s would
    // otherwise look like a drop in deliveries.
    auto fullWindows = static_cast<std::size_t>(elapsed / kWindowSeconds);
    all.windows.assign(fullWindows, 0);
    for (auto& w : workers) {
        // A worker whose list is shorter received nothing in the windows after its end, and they
        // stay at zero.
        for (std::size_t i = 0; i < fullWindows && i < w->result.windows.size(); ++i) all.windows[i] += w->result.windows[i];
        all.latency.merge(w->result.latency);
        all.deliveries += w->result.deliveries;
        all.bytesUp += w->result.bytesUp;
        all.bytesDown += w->result.bytesDown;
        all.wireUp += w->result.wireUp;
        all.wireDown += w->result.wireDown;
        all.errors += w->result.errors;
        all.redirects += w->result.redirects;
        all.cpuSeconds += w->result.cpuSeconds;
        all.sends += w->result.sends;
        all.lateSends += w->result.lateSends;
        for (auto& [k, v] : w->result.failures) all.failures[k] += v;
        all.clients += w->result.clients;
    }
    // Client-seconds, so the byte figures are per client and second. At least one client is
    // assumed to avoid dividing by zero when no worker had a host.
    double perClient = std::max(1, all.clients) * elapsed;
    nlohmann::json j;
    j["server"] = o.server;
    j["servers"] = o.servers.size();
    j["redirects"] = all.redirects;
    j["rooms"] = o.rooms;
    j["players_per_room"] = o.players;
    j["clients"] = all.clients;
    j["clients_ready"] = ready.load();
    j["rate_hz"] = o.rate;
    j["seconds"] = elapsed;
    j["threads"] = threads;
    j["phase"] = o.phase;
    j["payload_bytes"] = o.payloadBytes;
    j["deliveries_per_s"] = static_cast<double>(all.deliveries) / elapsed;
    std::uint64_t lowest = all.windows.empty() ? 0 : *std::min_element(all.windows.begin(), all.windows.end());
    j["lowest_window_deliveries_per_s"] = static_cast<double>(lowest) / kWindowSeconds;
    j["windows"] = all.windows.size();
    // Each update goes to the other players of its room: 50 rooms of 30 at 20 per second give 50 *
    // 30 * 29 * 20 = 870000.
    j["expected_deliveries_per_s"] = static_cast<double>(o.rooms) * o.players * (o.players - 1) * o.rate;
    j["relay_p50_ms"] = all.latency.quantileMs(0.50);
    j["relay_p99_ms"] = all.latency.quantileMs(0.99);
    j["relay_p999_ms"] = all.latency.quantileMs(0.999);
    j["bytes_down_per_client_s"] = static_cast<double>(all.bytesDown) / perClient;
    j["bytes_up_per_client_s"] = static_cast<double>(all.bytesUp) / perClient;
    j["wire_bytes_down_per_client_s"] = static_cast<double>(all.wireDown) / perClient;
    j["wire_bytes_up_per_client_s"] = static_cast<double>(all.wireUp) / perClient;
    j["errors"] = all.errors;
    j["failures"] = all.failures;
    // The tool's own share of the run: its client threads' CPU time and how many sends were late.
    double busiest = 0;
    // CPU time over elapsed time, so 1.0 is one core fully used. The maximum matters because a
    // single saturated thread delays its own players even when the others are idle.
    for (auto& w : workers) busiest = std::max(busiest, w->result.cpuSeconds / elapsed);
    const double late = all.sends ? static_cast<double>(all.lateSends) / static_cast<double>(all.sends) : 0;
    j["load_cpu_cores"] = all.cpuSeconds / elapsed;
    j["load_busiest_thread"] = busiest;
    j["late_send_fraction"] = late;
    if (busiest >= 0.9 || late > 0.01) {
        std::ostringstream why;
        why << std::fixed << std::setprecision(1) << "brakmoor-load was the limit of this run (busiest client thread "
            << busiest * 100 << "% of a core, " << late * 100 << "% of sends late): give it more --threads or cores";
        j["warning"] = why.str();
        // Goes to stderr as well, so that stdout holds nothing but the JSON object.
        std::cerr << "brakmoor-load: warning: " << j["warning"].get<std::string>() << '\n';
    }
    // Arrival to flush inside the server(s), over the measurement; the worst server's figures,
    // since that is what its players feel.
    if (histograms1.size() == histograms0.size() && !histograms1.empty()) {
        double p50 = 0, p99 = 0;
        for (std::size_t i = 0; i < histograms1.size(); ++i) {
            // The difference of two readings, so traffic from before the measurement does not
            // count, which matters for a server that has been running for long.
            const server::RelayHistogram d = histograms1[i].since(histograms0[i]);
            p50 = std::max(p50, d.quantile(0.50) * 1000);
            p99 = std::max(p99, d.quantile(0.99) * 1000);
        }
        j["server_relay_p50_ms"] = p50;
        j["server_relay_p99_ms"] = p99;
        const double in = counters1[0] - counters0[0], out = counters1[1] - counters0[1];
        const double cpu = counters1[2] - counters0[2];
        j["server_datagrams_in_per_s"] = in / elapsed;
        j["server_datagrams_out_per_s"] = out / elapsed;
        j["server_cpu_cores"] = cpu / elapsed;
        // Skipped when no datagrams were counted. 2 CPU seconds for 400000 datagrams are 5 µs
        // each.
        if (in + out > 0) j["server_cpu_us_per_datagram"] = cpu * 1e6 / (in + out);
        if (all.deliveries > 0) j["server_cpu_us_per_delivery"] = cpu * 1e6 / static_cast<double>(all.deliveries);
    } else if (!metricsUrl.empty()) {
        std::cerr << "brakmoor-load: no relay histogram at " << metricsUrl << '\n';
    }
    if (!srvs.empty()) {
        j["server_messages_out_per_s"] = static_cast<double>(relayed) / elapsed;
        std::uint64_t rejected = 0;
        // Counted since the servers started, so connecting and warm-up are included, unlike in the
        // rates above.
        for (auto& s : srvs) rejected += s->metrics().rejectedTotal();
        j["server_rejected"] = rejected;
        j["rooms_per_server"] = roomsPerServer;
        j["turn_ms"] = turnMs;
        j["flush_ms"] = flushMs;
    }
    std::cout << j.dump() << std::endl;
    for (auto& s : srvs) s->stop();
    return all.errors == 0 ? 0 : 3;
}
