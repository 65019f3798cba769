#pragma once
// Several room servers in one process, one service thread each, every one with its own ENet host
// on its own UDP port and its own rooms: the whole machine behind one entry address.
//
// Clients reach the first thread's port (the entry). The threads share an in-process directory
// (LocalDirectory) or, with a Redis url, each is a game server of its own in the Redis one; so a
// create is placed on the least loaded thread and a join of another thread's room is answered
// with a Redirect to that thread's port, as between processes. Once a client plays, everything it
// sends and gets stays on its thread: no lock and no queue between threads on the hot path.
//
// What a process holds for all clients together (the queue and room state budgets, the room
// count) is shared out evenly among the threads; what one client or one room may hold is not.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "server/EmbeddedServer.h"

namespace bm::server {

class ServiceThreads {
public:
    // `threads` servers on options.port, port + 1, ... (each a free port when it is 0). A public
    // address "HOST:PORT" names the entry; thread i is at HOST:PORT+i. One thread is a plain
    // EmbeddedServer with no directory unless options name one. Null with `error` set when a
    // port cannot be bound or the directory cannot start.
    static std::unique_ptr<ServiceThreads> startEnet(const EmbeddedServerOptions& options, int threads,
                                                     std::string* error, Log* log = nullptr);
    ~ServiceThreads();

    // Stops every thread (see EmbeddedServer::stop). Idempotent.
    void stop();
    // True while every thread runs.
    bool running() const;
    std::size_t size() const { return servers_.size(); }
    EmbeddedServer& thread(std::size_t i) { return *servers_[i]; }
    // The entry's port and address.
    std::uint16_t port() const { return servers_.front()->port(); }
    const std::string& address() const { return servers_.front()->address(); }

    void drain();
    bool draining() const;
    // Every thread takes its share of these limits from its next turn on.
    void setLimits(const ServerLimits& limits);

    // The figures of all threads added up.
    std::int64_t rooms() const;
    // The totals (the names of one server's page) followed by the per-thread families.
    std::string prometheus() const;
    // Directory figures as a single server reports them: configured, and available on every thread.
    bool directoryConfigured() const;
    bool directoryAvailable() const;

    // What one of `threads` threads may hold of limits meant for the whole process.
    static ServerLimits share(const ServerLimits& limits, int threads);

private:
    ServiceThreads() = default;
    void total(ServerMetrics& into) const;

    int threads_ = 1;
    std::vector<std::unique_ptr<EmbeddedServer>> servers_;
};

}  // namespace bm::server
