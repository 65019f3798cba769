/*
 * Puts a RoomServer on a transport, joins it to a directory when one is configured, and then gives
 * both to one thread that runs the service loop. Everything is wired up before that thread starts,
 * so the setup needs no locks. Afterwards other threads reach the loop only through the atomic
 * flags and the mutex-guarded newLimits_ slot, which it looks at once per turn. Stopping reverses
 * the order: the thread ends first, then the directory is left, and the transport goes last.
 */
#include "server/EmbeddedServer.h"

#include <chrono>
#include <ctime>
#include <thread>

#include "platform/net/EnetTransport.h"

namespace bm::server {

EmbeddedServer::EmbeddedServer(std::unique_ptr<net::Transport> transport, net::Clock clock,
                               const EmbeddedServerOptions& options, Log* log)
    : transport_(std::move(transport)), options_(options) {
    server_ = std::make_unique<RoomServer>(*transport_, std::move(clock), options.limits, log);
    if (options.observe) server_->setObserver(options.observe(*server_));
    server_->setFlushInterval(options.flushSeconds);
    // Kept as a copy, so address() still answers after stop() has destroyed the transport.
    address_ = transport_->localAddress();
}

std::unique_ptr<EmbeddedServer> EmbeddedServer::startEnet(const EmbeddedServerOptions& options, std::string* error,
                                                          Log* log) {
    auto t = net::EnetTransport::listen(options.bindAddress, options.port, options.maxPeers, error);
    if (!t) return nullptr;
    // The transport is about to move into the server, but the object itself stays put, so this
    // pointer remains valid until stop() resets transport_. The two callbacks below rely on that:
    // only run() calls them, and stop() joins its thread first.
    net::EnetTransport* raw = t.get();
    std::uint16_t port = raw->port();
    const ServerLimits& l = options.limits;
    // Nothing longer than one message is reassembled; a peer's unassembled and out-of-order data
    // is held up to eight messages' worth (more waits for the peer to send it again).
    raw->setIncomingLimits(l.maxMessageBytes, 8 * l.maxMessageBytes);
    raw->setConnectionLimits(l.maxConnectionsPerAddress, l.handshakesPerSecond, l.handshakeBurst);
    raw->setPeerTimeout(l.peerTimeoutMs);
    std::unique_ptr<EmbeddedServer> s(new EmbeddedServer(std::move(t), net::steadyClock(), options, log));
    s->port_ = port;
    s->datagrams_ = [raw] {
        return std::pair<std::uint64_t, std::uint64_t>(raw->datagramsReceived(), raw->datagramsSent());
    };
    s->sweep_ = [raw](ServerMetrics& m) {
        m.halfOpenSlots.store(static_cast<std::int64_t>(raw->sweepHalfOpen()), std::memory_order_relaxed);
        m.handshakesRefused.store(raw->handshakesRefused(), std::memory_order_relaxed);
    };
    // On failure the half-built server is destroyed here; its stop() finds no thread to join and
    // releases the port.
    if (!s->startDirectory(error, log)) return nullptr;
    // Set before the thread exists, because run() clears it as its last act; set afterwards, it
    // could overwrite that and stay true for good.
    s->running_ = true;
    s->thread_ = std::thread([p = s.get()] { p->run(); });
    return s;
}

std::unique_ptr<EmbeddedServer> EmbeddedServer::startInMemory(std::shared_ptr<net::InMemoryNetwork> network,
                                                              const std::string& name,
                                                              const EmbeddedServerOptions& options, std::string* error,
                                                              Log* log) {
    auto t = network->listen(name);
    if (!t) {
        if (error) *error = "the in-memory name '" + name + "' is taken";
        return nullptr;
    }
    // port_ stays 0 and datagrams_ and sweep_ stay empty here, so run() skips those metrics.
    std::unique_ptr<EmbeddedServer> s(new EmbeddedServer(std::move(t), network->clock(), options, log));
    if (!s->startDirectory(error, log)) return nullptr;
    s->running_ = true;
    s->thread_ = std::thread([p = s.get()] { p->run(); });
    return s;
}

// Without a url or an in-process directory this succeeds and does nothing; with both, the url
// wins. port_ must be set before the call, since a public address such as "host:0" loses its last
// character and gains the real port: with port 5055 it becomes "host:5055".
bool EmbeddedServer::startDirectory(std::string* error, Log* log) {
    if (options_.directory.url.empty() && !options_.localDirectory) return true;
    DirectoryOptions d = options_.directory;
    if (d.publicAddress.empty()) d.publicAddress = address_;
    // "host:0" names the port this server was given.
    if (port_ != 0 && d.publicAddress.size() > 2 && d.publicAddress.compare(d.publicAddress.size() - 2, 2, ":0") == 0)
        d.publicAddress = d.publicAddress.substr(0, d.publicAddress.size() - 1) + std::to_string(port_);
    if (d.url.empty()) {
        local_ = options_.localDirectory->join(d.serverId, d.publicAddress, d.hostsRooms);
        server_->setDirectory(local_.get());
        return true;
    }
    d.limits = options_.limits.codec();
    directory_ = RoomDirectory::start(std::move(d), error, log);
    if (!directory_) return false;
    server_->setDirectory(directory_.get());
    return true;
}

EmbeddedServer::~EmbeddedServer() { stop(); }

void EmbeddedServer::run() {
    auto clock = net::steadyClock();
    double flushedAt = clock();
    double nextSweep = 0;
    while (!stopping_.load()) {
        // Flushes are turnSeconds apart, the flush's own time included: waiting a full turn after
        // a long flush would only hold back what arrived meanwhile.
        double due = flushedAt + options_.turnSeconds;
        // Polls at least once, even when the turn is already over. With turns of 0.001 s and a
        // flush that took 0.0004 s, about 600 microseconds are left to wait; after a flush of
        // 0.003 s the wait is 0, and one poll picks up what has arrived.
        do {
            double left = due - clock();
            server_->pollMicros(left > 0 ? static_cast<std::int64_t>(left * 1e6) : 0);
        } while (!stopping_.load() && clock() < due);
        flushedAt = clock();
        if (draining_.load() && !server_->draining()) server_->setDraining(true);
        {
            // Limits are swapped in between polling and flushing, on the thread that uses them.
            // The slot is emptied so that they are applied once.
            std::lock_guard lock(newLimitsMutex_);
            if (newLimits_) server_->setLimits(*newLimits_);
            newLimits_.reset();
        }
        server_->endTurn();
        if (sweep_ && flushedAt >= nextSweep) {
            // At most about ten sweeps a second, however short the turns are.
            nextSweep = flushedAt + 0.1;
            sweep_(server_->metrics());
        }
        if (datagrams_) {
            auto [in, out] = datagrams_();
            server_->metrics().datagramsIn.store(in);
            server_->metrics().datagramsOut.store(out);
        }
        // This clock counts the calling thread's CPU time, so it has to be read inside the loop. 2
        // s and 500000000 ns are stored as 2500000 microseconds; if the read fails, the previous
        // figure stays.
        timespec cpu{};
        if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu) == 0)
            server_->metrics().threadCpuMicros.store(static_cast<std::uint64_t>(cpu.tv_sec) * 1000000u +
                                                     static_cast<std::uint64_t>(cpu.tv_nsec / 1000));
    }
    server_->shutdown();
    // Keep servicing a moment so the goodbyes and disconnects actually leave.
    double until = clock() + 0.25;
    std::vector<net::TransportEvent> ignored;
    while (clock() < until) {
        ignored.clear();
        transport_->poll(ignored, 5);
    }
    // Cleared only after the goodbyes had their time, so running() stays true for at least a
    // quarter of a second after the loop ends.
    running_ = false;
}

void EmbeddedServer::drain() { draining_ = true; }

// Only the latest limits are kept: a second call before the thread looks replaces the first.
void EmbeddedServer::setLimits(const ServerLimits& limits) {
    std::lock_guard lock(newLimitsMutex_);
    newLimits_ = limits;
}

// Must not be called on the server's own thread, which cannot join itself. The join comes first
// because the loop uses everything that is torn down after it.
void EmbeddedServer::stop() {
    stopping_ = true;
    if (thread_.joinable()) thread_.join();
    // The server has released its rooms; the directory writes that out and ends.
    if (directory_) directory_->stop();
    // Its rooms leave the in-process directory.
    local_.reset();
    // The port or name is free again at once; the server (and its metrics) stays for reading.
    transport_.reset();
}

}  // namespace bm::server
