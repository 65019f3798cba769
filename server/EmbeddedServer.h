#pragma once
// A room server running on its own thread: one transport host, one RoomServer, one thread that
// owns both. brakmoor-server runs one; the game starts one in-process when no server address is
// configured; tests start them on loopback or on an in-memory network.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "platform/core/Log.h"
#include "platform/net/InMemoryNetwork.h"
#include "server/LocalDirectory.h"
#include "server/RoomDirectory.h"
#include "server/RoomServer.h"
#include "server/ServerLimits.h"

namespace bm::server {

struct EmbeddedServerOptions {
    std::string bindAddress = "127.0.0.1";
    std::uint16_t port = 0;  // 0: a free port
    // Connections the host accepts (ENet allows 4095). ENet walks every slot on each service call,
    // so a server sized far beyond its players spends its time on empty slots.
    std::size_t maxPeers = 256;
    ServerLimits limits;
    // Length of one service turn: output is flushed once per turn, so a longer turn packs more
    // messages per datagram and a shorter one relays sooner. A turn is measured from one flush to
    // the next; when a flush takes longer, the next turn handles what came and flushes at once.
    double turnSeconds = 0.001;
    // A client's output goes out at most once per this many seconds (RoomServer::setFlushInterval);
    // 0: every turn.
    double flushSeconds = 0;
    // With a url, the server publishes its rooms to this room directory and serves its lobby
    // from it; an empty public address is this server's own address(), and a port of 0 in it
    // stands for the port this server listens on.
    DirectoryOptions directory;
    // Called once, before the server's first turn, with the server; the observer it returns (null:
    // none) sees every room's traffic and must outlive the EmbeddedServer.
    std::function<RoomObserver*(RoomServer&)> observe;
    // Without a url: the server is one of the service threads of this process that share this
    // in-process directory (directory.publicAddress and hostsRooms apply as above).
    std::shared_ptr<LocalDirectory> localDirectory;
};

class EmbeddedServer {
public:
    // Listens with ENet; null with `error` set when the address cannot be bound.
    static std::unique_ptr<EmbeddedServer> startEnet(const EmbeddedServerOptions& options, std::string* error,
                                                     Log* log = nullptr);
    // Listens on an in-memory network under `name`. The network should run on a real clock,
    // since the server thread waits in real time.
    static std::unique_ptr<EmbeddedServer> startInMemory(std::shared_ptr<net::InMemoryNetwork> network,
                                                         const std::string& name, const EmbeddedServerOptions& options,
                                                         std::string* error, Log* log = nullptr);
    ~EmbeddedServer();

    // Says goodbye to every client, closes the connections, ends the thread and frees the port or
    // name. The metrics stay readable. Idempotent.
    void stop();
    // Tells the thread to say goodbye and end, without waiting for it (stop() waits). Any thread.
    void requestStop() { stopping_ = true; }
    bool running() const { return running_; }
    // The address clients connect to ("127.0.0.1:PORT" or the in-memory name).
    const std::string& address() const { return address_; }
    std::uint16_t port() const { return port_; }
    const ServerMetrics& metrics() const { return server_->metrics(); }
    // Stops taking new rooms from the next turn on (RoomServer::setDraining). Any thread.
    void drain();
    bool draining() const { return draining_; }
    // The server takes these limits from its next turn on. Any thread.
    void setLimits(const ServerLimits& limits);
    // The Redis room directory this server belongs to (null without one).
    RoomDirectory* directory() { return directory_.get(); }
    // This server's place in a directory, the Redis or the in-process one (null without either).
    const Directory* place() const { return local_ ? static_cast<const Directory*>(local_.get()) : directory_.get(); }

private:
    EmbeddedServer(std::unique_ptr<net::Transport> transport, net::Clock clock, const EmbeddedServerOptions& options,
                   Log* log);
    void run();
    bool startDirectory(std::string* error, Log* log);

    std::unique_ptr<net::Transport> transport_;
    std::unique_ptr<RoomDirectory> directory_;  // outlives server_, which points to it
    std::unique_ptr<LocalDirectory::Member> local_;  // the same
    std::unique_ptr<RoomServer> server_;
    EmbeddedServerOptions options_;
    std::string address_;
    std::uint16_t port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> running_{false};
    std::atomic<bool> draining_{false};
    std::mutex newLimitsMutex_;
    std::optional<ServerLimits> newLimits_;  // waiting for the server thread
    std::thread thread_;
    std::function<std::pair<std::uint64_t, std::uint64_t>()> datagrams_;  // received, sent
    std::function<void(ServerMetrics&)> sweep_;  // the transport's slot figures, now and then
};

}  // namespace bm::server
