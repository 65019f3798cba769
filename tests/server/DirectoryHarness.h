#pragma once
// What the room-directory tests run: a real redis-server on a free loopback port (in a temp
// directory, nothing saved), game servers in this process or as brakmoor-server processes, and
// room clients pumped in real time.
#include <sys/types.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Log.h"
#include "platform/net/EnetTransport.h"
#include "platform/net/RoomClient.h"
#include "server/EmbeddedServer.h"

namespace bm::test {

// A free TCP port on the loopback (free when asked).
int freeTcpPort();
// Starts `args` (args[0] the binary) with stdout and stderr in `outFile`.
pid_t spawnProcess(const std::vector<std::string>& args, const std::string& outFile);
// Sends `sig` (0: none) and waits for the process; its exit code, or -1 when it did not exit.
int reapProcess(pid_t& pid, int sig);

// A redis-server child process.
class RedisProcess {
public:
    // The binary, or "" when none is installed.
    static std::string binary();
    // Starts on a free port and waits until it answers; null with `error` set otherwise.
    static std::unique_ptr<RedisProcess> start(std::string* error, int port = 0);
    ~RedisProcess();
    void kill();  // SIGKILL, as a crash or a pulled cable would
    int port() const { return port_; }
    std::string url() const { return "redis://127.0.0.1:" + std::to_string(port_); }

private:
    pid_t pid_ = -1;
    int port_ = 0;
    std::string dir_;
};

// A brakmoor-server child process.
class ServerProcess {
public:
    static std::unique_ptr<ServerProcess> start(const std::vector<std::string>& args, std::string* error);
    ~ServerProcess();
    void kill();
    const std::string& address() const { return address_; }
    pid_t pid() const { return pid_; }
    // What it printed so far.
    std::string output() const;

private:
    pid_t pid_ = -1;
    std::string address_;
    std::string outFile_;
};

// The callbacks a client raises that tell the game where it is, in order.
struct Recorder {
    std::vector<std::string> lines;
    std::vector<Subscription> subs;
    explicit Recorder(net::RoomClient& c) {
        subs.push_back(c.connected.subscribe([this] { lines.push_back("connected"); }));
        subs.push_back(c.disconnected.subscribe(
            [this](net::DisconnectReason r) { lines.push_back(std::string("disconnected:") + net::disconnectReasonName(r)); }));
        subs.push_back(c.joinedLobby.subscribe([this] { lines.push_back("joinedLobby"); }));
        subs.push_back(c.createdRoom.subscribe([this] { lines.push_back("createdRoom"); }));
        subs.push_back(c.joinedRoom.subscribe([this] { lines.push_back("joinedRoom"); }));
        subs.push_back(c.leftRoom.subscribe([this] { lines.push_back("leftRoom"); }));
        subs.push_back(c.joinFailed.subscribe([this](net::ErrorCode code, const std::string& why) {
            lines.push_back(std::string("joinFailed:") + net::errorCodeName(code) + ":" + why);
        }));
        subs.push_back(c.createFailed.subscribe([this](net::ErrorCode code, const std::string& why) {
            lines.push_back(std::string("createFailed:") + net::errorCodeName(code) + ":" + why);
        }));
        subs.push_back(c.playerConnected.subscribe([this](PlayerRef p) { lines.push_back("playerConnected:" + p->nickname()); }));
        subs.push_back(c.rpcReceived.subscribe([this](const net::RpcEvent& e) { lines.push_back("rpc:" + e.method); }));
    }
    bool has(const std::string& prefix) const {
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
    }
};

inline const net::RoomInfo* listed(const net::RoomClient& c, const std::string& name) {
    for (auto& r : c.roomList())
        if (r.name == name) return &r;
    return nullptr;
}

inline net::RoomOptions harbour() {
    net::RoomOptions o;
    o.customProperties = {{"MapName", std::string("Harbour")}, {"Secret", std::string("hidden")}};
    o.propsListedInLobby = {"MapName"};
    o.maxPlayers = 8;
    return o;
}

class DirectoryHarness {
public:
    explicit DirectoryHarness(std::string redisUrl) : redisUrl_(std::move(redisUrl)) {}
    ~DirectoryHarness();

    // Directory options of a test server: short time-to-live and list interval.
    server::DirectoryOptions directoryOptions(bool hostsRooms = true) const;
    // A game server in this process on loopback; null when it cannot start.
    server::EmbeddedServer* addServer(bool hostsRooms = true);
    // A client of `serverAddress` whose transport gives up on a silent server within about a second.
    net::RoomClient& addClient(const std::string& nickname, const std::string& serverAddress);
    bool pumpUntil(const std::function<bool()>& done, double seconds = 10.0);
    void pumpFor(double seconds);
    bool connectToLobby(net::RoomClient& c);
    // Waits until every server's directory knows `servers` live game servers.
    bool waitForServers(std::size_t servers, double seconds = 10.0);
    Log& log() { return log_; }

private:
    std::string redisUrl_;
    Log log_;
    std::vector<std::unique_ptr<server::EmbeddedServer>> servers_;
    std::vector<std::unique_ptr<net::RoomClient>> clients_;
};

}  // namespace bm::test
