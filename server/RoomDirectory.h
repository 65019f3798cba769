#pragma once
// The room directory: how several game servers share one room list in Redis.
//
// Each game server publishes its rooms (the lobby-listed state, its own address and the game
// version) and a server record with its load, every entry with a time-to-live that it keeps
// refreshing; a server that dies drops out when its entries expire. A room name is claimed
// atomically in Redis (a small script: the room key is set only when absent or already ours), so
// names stay unique across servers.
//
// All Redis work happens on the directory's own thread, with bounded connect and command
// timeouts. The room server's thread only queues requests and picks up replies and cached lists,
// so a slow or absent Redis never stalls a service turn. While Redis is unreachable, requests are
// answered Unavailable at once, the cached lists of other servers are dropped, and the thread
// retries; rooms already running go on and are published again when Redis is back.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/Log.h"
#include "server/Directory.h"
#include "server/DirectoryRecord.h"
#include "server/RedisConnection.h"

namespace bm::server {

struct DirectoryOptions {
    std::string url;            // "redis://HOST:PORT"; empty: no directory, one server as before
    std::string publicAddress;  // where clients reach this server ("host:port")
    std::string serverId;       // empty: a random id
    std::string keyPrefix = "brakmoor:";
    bool hostsRooms = true;     // false: a lobby only, which sends every create elsewhere
    double ttlSeconds = 10.0;   // a server's entries outlive its last refresh by this much
    double listIntervalSeconds = 0.5;  // how often lobby lists and server loads are read
    int timeoutMs = 500;        // connect and command timeout
    double retrySeconds = 1.0;  // pause between reconnect attempts
    net::CodecLimits limits;    // for the records read back
};

class RoomDirectory : public Directory {
public:
    // Starts the thread; null with `error` set when the options are unusable (a bad URL). An
    // unreachable Redis is not an error here: the directory keeps trying and reports it.
    static std::unique_ptr<RoomDirectory> start(DirectoryOptions options, std::string* error, Log* log = nullptr);
    ~RoomDirectory() override;
    RoomDirectory(const RoomDirectory&) = delete;
    RoomDirectory& operator=(const RoomDirectory&) = delete;

    // Removes this server's rooms and record from Redis (best effort, within the timeout) and ends
    // the thread. Idempotent.
    void stop();

    const DirectoryOptions& options() const { return options_; }
    const std::string& serverId() const override { return options_.serverId; }
    const std::string& address() const override { return options_.publicAddress; }
    bool hostsRooms() const override { return options_.hostsRooms; }

    // Requests, answered through takeReplies(). claim() takes a new room's name for this server.
    std::uint64_t claim(const DirectoryRoom& room) override;
    std::uint64_t lookup(const std::string& gameVersion, const std::string& name) override;
    std::vector<DirectoryReply> takeReplies() override;

    // The latest state of a claimed room (published soon, coalesced), and its end.
    void update(const DirectoryRoom& room) override;
    void release(const std::string& gameVersion, const std::string& name) override;
    void setLoad(std::int64_t playersInRooms, std::int64_t rooms) override;
    // A draining server takes no new rooms: its server record leaves the directory (its rooms
    // stay listed) and pickServer() no longer names it.
    void setDraining(bool on) override;
    // A lobby of this game version has members here: keep its list fresh.
    void watch(const std::string& gameVersion) override;

    // The last listing of a lobby's rooms, every server's (this one's included).
    std::vector<DirectoryRoom> rooms(const std::string& gameVersion) const override;
    // Changes whenever a listing or the availability changes.
    std::uint64_t generation() const override;
    // The live game servers as last read (this one's load is its current one).
    std::vector<DirectoryServer> servers() const;
    // The least loaded game server for a new room of `seats` players (this one on ties), nullopt
    // when none is known; the seats count against it until the next reading of the loads.
    std::optional<DirectoryServer> pickServer(std::int64_t seats) override;

    bool available() const override;
    std::string lastError() const override;

private:
    struct Request {
        enum class Kind : std::uint8_t { Claim, Lookup, Update, Release } kind = Kind::Claim;
        std::uint64_t id = 0;
        DirectoryRoom room;
    };
    struct Owned {
        DirectoryRoom record;
        bool dirty = false;
    };

    RoomDirectory(DirectoryOptions options, const std::string& host, int port, Log* log);
    void run();
    bool ensureConnected(double now);
    void handle(const Request& r);
    void refresh();
    void publishDirty();
    void readLists(double now);
    void releaseAll();
    void setAvailable(bool up, const std::string& error);
    std::string roomKey(const DirectoryRoom& r) const { return keys_.room(r.gameVersion, r.name); }
    void reply(DirectoryReply r);
    std::optional<RedisReply> claimScript(const DirectoryRoom& r);

    DirectoryOptions options_;
    Log* log_;
    DirectoryKeys keys_;
    RedisConnection redis_;

    // Shared between the server thread and the directory thread.
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::uint64_t nextRequest_ = 1;
    std::deque<Request> requests_;
    std::vector<DirectoryReply> replies_;
    std::map<std::string, double> watched_;  // game version -> last interest (directory thread clock)
    std::map<std::string, std::vector<DirectoryRoom>> lists_;
    std::vector<DirectoryServer> servers_;
    std::map<std::string, std::int64_t> reserved_;  // seats handed out since the last reading
    std::int64_t load_ = 0, roomCount_ = 0;
    bool draining_ = false;
    bool drainingWritten_ = false;  // the directory thread's, read and written under the lock
    std::uint64_t generation_ = 0;
    bool available_ = false;
    std::string lastError_;

    // The directory thread's own.
    std::map<std::string, Owned> owned_;
    double nextRetry_ = 0, nextRefresh_ = 0, nextList_ = 0, nextPublish_ = 0;
    bool everConnected_ = false;
    std::thread thread_;
};

}  // namespace bm::server
