// brakmoor-server run as an operator runs it: from a configuration file, watched over /healthz and
// /readyz, reloaded with SIGHUP and stopped with SIGTERM, which drains the server.
#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "tests/server/DirectoryHarness.h"

namespace bm::test {
namespace {

using namespace std::chrono_literals;

// The process id keeps test processes running side by side apart, and the counter keeps calls
// within one process apart, so asking twice for the same name gives two paths. Nothing is created
// here; the user of a path writes and removes the file.
std::string tempPath(const std::string& name) {
    static int calls = 0;
    return testing::TempDir() + "/brakmoor-ops-" + std::to_string(::getpid()) + "-" + std::to_string(++calls) + "-" + name;
}

// A brakmoor-server child process whose stdout and stderr go to one file.
class Server {
public:
    // Callers list the options only: the binary's path is put in front of them before the vector
    // goes to spawnProcess.
    explicit Server(std::vector<std::string> args) : out_(tempPath("out.txt")) {
        args.insert(args.begin(), BM_SERVER_BINARY);
        pid_ = spawnProcess(args, out_);
    }
    // A failed ASSERT leaves a test with the child still running, so it is ended with SIGKILL,
    // which it cannot handle or answer with a drain, and then reaped so that no zombie stays
    // behind. Once exited() has reaped the child the system may reuse its id, so exited_ keeps the
    // kill from hitting another process.
    ~Server() {
        if (pid_ > 0 && !exited_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        std::remove(out_.c_str());
    }

    // Reads the file anew on each call, so a polling caller sees what the child has written since.
    // A file that cannot be opened gives an empty text.
    std::string output() const {
        std::ifstream in(out_);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    // The UDP port from the "listening" line (in text or JSON); 0 until it is there.
    int port() const {
        const std::string marker = "brakmoor-server listening on udp ";
        std::string text = output();
        auto at = text.find(marker);
        if (at == std::string::npos) return 0;
        auto colon = text.find(':', at + marker.size());
        return colon == std::string::npos ? 0 : std::atoi(text.c_str() + colon + 1);
    }
    // Looks every 20 ms until the limit and returns false when the port never shows. Tests started
    // with port 0 need this before address(), which would otherwise end in ":0".
    bool waitForPort(std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        for (auto until = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < until;) {
            if (port() != 0) return true;
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }
    void signal(int sig) { ::kill(pid_, sig); }
    // True once the process ended; its exit code in `code`.
    bool exited(int* code) {
        // waitpid hands out a child's status only once, so the result is kept and later calls
        // answer from it. WNOHANG makes the call return at once, which lets tests poll it inside
        // pumpUntil; while the child runs, `code` is left untouched.
        if (!exited_) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) != pid_) return false;
            exited_ = true;
            // A death by signal is reported the way shells do it, as 128 plus the signal: SIGKILL
            // (9) gives 137. A crash therefore cannot pass for the exit code 0 that the tests
            // expect.
            code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        if (code) *code = code_;
        return true;
    }
    std::string address() const { return "127.0.0.1:" + std::to_string(port()); }

private:
    std::string out_;
    pid_t pid_ = -1;
    bool exited_ = false;
    int code_ = -1;
};

// Room clients over ENet (the directory tests' harness), with what the server told each.
class Clients : public DirectoryHarness {
public:
    Clients() : DirectoryHarness("") {}
    explicit Clients(std::string redisUrl) : DirectoryHarness(std::move(redisUrl)) {}

    // Both subscriptions exist before the caller gets the client, so a disconnect or refusal after
    // connecting is recorded. The maps are keyed by the client's address and the callbacks hold a
    // reference to it, so the client must stay in place as long as events can arrive.
    net::RoomClient& add(const std::string& nickname, const std::string& address) {
        auto& c = addClient(nickname, address);
        subs_.push_back(c.disconnected.subscribe([this, &c](net::DisconnectReason r) { reasons_[&c] = r; }));
        subs_.push_back(c.createFailed.subscribe([this, &c](net::ErrorCode e, const std::string& why) {
            createFailures_[&c] = {e, why};
        }));
        return c;
    }
    // True means that the server answered, not that the room exists: a refusal ends the wait too.
    // Tests that need the room also check inRoom(), and those that expect a refusal look at
    // createFailure(). A recorded failure is not cleared, so a refused client is of no use for a
    // second create.
    bool create(net::RoomClient& c, const std::string& room) {
        return c.createRoom(room, {}) && pumpUntil([&] { return c.inRoom() || createFailures_.count(&c); });
    }
    // Empty until the client has been disconnected, which lets a test tell "not told yet" from any
    // reason.
    std::optional<net::DisconnectReason> reason(net::RoomClient& c) const {
        auto it = reasons_.find(&c);
        return it == reasons_.end() ? std::nullopt : std::optional(it->second);
    }
    std::optional<std::pair<net::ErrorCode, std::string>> createFailure(net::RoomClient& c) const {
        auto it = createFailures_.find(&c);
        return it == createFailures_.end() ? std::nullopt : std::optional(it->second);
    }

private:
    std::vector<Subscription> subs_;
    std::map<const net::RoomClient*, net::DisconnectReason> reasons_;
    std::map<const net::RoomClient*, std::pair<net::ErrorCode, std::string>> createFailures_;
};

// Returns -1 when no response came (refused, timed out), which no HTTP status equals, so a poll
// for 503 simply goes on. The one-second timeouts keep a stopped server from hanging the test.
int httpStatus(int port, const std::string& path) {
    httplib::Client http("127.0.0.1", port);
    http.set_connection_timeout(1, 0);
    http.set_read_timeout(1, 0);
    auto res = http.Get(path.c_str());
    return res ? res->status : -1;
}

// Replaces the whole file. The stream is flushed and closed on return, so a server started or sent
// SIGHUP afterwards reads the full text.
void writeFile(const std::string& path, const std::string& text) {
    std::ofstream out(path);
    out << text;
}

// Alice and Bob hold a room open across the signal, while Carol waits in the lobby to try a create
// and to be told of the shutdown. The drain timeout of 120 s is far longer than the 15 s allowed
// for the exit, so the stop has to come from the room emptying and not from the timeout.
TEST(ServerOps, SigtermDrainsRoomsPlayOnCreatesAreRefusedAndTheServerStopsWhenTheyEmpty) {
    // The test has to know the metrics port in advance to query it, whereas the game port can be 0
    // because the server prints the one it got.
    const int metrics = freeTcpPort();
    const std::string config = tempPath("server.json");
    writeFile(config, R"({"port": 0, "metrics-port": )" + std::to_string(metrics) + R"(, "drain-timeout": 120})");
    Server server({"--config", config});
    ASSERT_TRUE(server.waitForPort()) << server.output();
    Clients clients;
    auto& a = clients.add("Alice", server.address());
    auto& b = clients.add("Bob", server.address());
    auto& c = clients.add("Carol", server.address());
    ASSERT_TRUE(clients.connectToLobby(a) && clients.connectToLobby(b) && clients.connectToLobby(c));
    ASSERT_TRUE(clients.create(a, "drain-room") && a.inRoom()) << a.lastError();
    ASSERT_TRUE(b.joinRoom("drain-room") && clients.pumpUntil([&] { return b.inRoom(); }));
    EXPECT_EQ(httpStatus(metrics, "/healthz"), 200);
    EXPECT_EQ(httpStatus(metrics, "/readyz"), 200);

    server.signal(SIGTERM);
    // The signal is handled some time after kill returns, so readiness is polled. Liveness must
    // stay at 200 meanwhile: a supervisor that saw it fail would restart the server under the
    // players.
    EXPECT_TRUE(clients.pumpUntil([&] { return httpStatus(metrics, "/readyz") == 503; })) << server.output();
    EXPECT_EQ(httpStatus(metrics, "/healthz"), 200);

    // The room plays on: a change by one player reaches the other.
    ASSERT_TRUE(a.setRoomProperties({{"Round", Value{std::int32_t{2}}}}));
    EXPECT_TRUE(clients.pumpUntil([&] {
        auto* room = b.room();
        return room && room->properties.count("Round");
    }));
    // A new room is refused.
    ASSERT_TRUE(clients.create(c, "after-sigterm"));
    // The create above succeeds for a refusal as well, so only the recorded failure shows that no
    // room was made.
    ASSERT_TRUE(clients.createFailure(c).has_value()) << "the create was accepted during the drain";
    EXPECT_EQ(clients.createFailure(c)->first, net::ErrorCode::ServiceUnavailable);
    EXPECT_FALSE(c.inRoom());
    int code = -1;
    // Has to be checked before the players leave, since the empty room is what lets the process
    // end.
    EXPECT_FALSE(server.exited(&code)) << "the server stopped with a room still playing";

    // Once the room empties the server stops, telling the client still in the lobby.
    a.leaveRoom();
    b.leaveRoom();
    EXPECT_TRUE(clients.pumpUntil([&] { return server.exited(&code); }, 15.0)) << server.output();
    EXPECT_EQ(code, 0);
    // Carol's client learns of the disconnect only while it is pumped, which can be after the
    // process has gone, hence a wait of its own.
    EXPECT_TRUE(clients.pumpUntil([&] { return clients.reason(c).has_value(); }));
    EXPECT_EQ(clients.reason(c), net::DisconnectReason::ServerShutdown);
    EXPECT_NE(server.output().find("drained"), std::string::npos) << server.output();
    std::remove(config.c_str());
}

TEST(ServerOps, ServiceThreadsListenOnTheFollowingPortsAndTheMetricsShowEach) {
    const int metrics = freeTcpPort();
    Server server({"--port", "0", "--threads", "3", "--metrics-port", std::to_string(metrics)});
    ASSERT_TRUE(server.waitForPort()) << server.output();
    Clients clients;
    // The port line can be in the output before this one, so seeing the port does not mean this
    // line is there yet.
    ASSERT_TRUE(clients.pumpUntil([&] { return server.output().find("3 service threads on udp ports ") != std::string::npos; }))
        << server.output();
    auto& a = clients.add("Alice", server.address());
    auto& b = clients.add("Bob", server.address());
    ASSERT_TRUE(clients.connectToLobby(a) && clients.connectToLobby(b));
    ASSERT_TRUE(clients.create(a, "first") && a.inRoom()) << a.lastError();
    ASSERT_TRUE(clients.create(b, "second") && b.inRoom()) << b.lastError();
    // Both clients entered through the same address. Service threads differ by port, so unequal
    // addresses after the creates show that the rooms were spread over two threads.
    EXPECT_NE(a.serverAddress(), b.serverAddress()) << "the second room went to another thread";
    // A failed request gives an empty page, in which the searches find nothing, so polling carries
    // on.
    auto page = [&] {
        httplib::Client http("127.0.0.1", metrics);
        auto res = http.Get("/metrics");
        return res ? res->body : std::string();
    };
    // The newlines on both sides make the match cover a whole line: "brakmoor_rooms 20" or a
    // longer metric name ending the same way does not count.
    ASSERT_TRUE(clients.pumpUntil([&] { return page().find("\nbrakmoor_rooms 2\n") != std::string::npos; })) << page();
    const std::string text = page();
    // Threads are numbered from 0, so "2" is the last of the three. Only the presence of the
    // series is checked here, not its value.
    EXPECT_NE(text.find("brakmoor_thread_rooms{thread=\"2\"}"), std::string::npos) << text;
    EXPECT_NE(text.find("brakmoor_thread_cpu_seconds_total{thread=\"0\"}"), std::string::npos) << text;
    EXPECT_EQ(httpStatus(metrics, "/readyz"), 200);
    // Two rooms are still occupied, yet the server has to end within 15 s: SIGINT does not wait
    // for rooms as SIGTERM does.
    server.signal(SIGINT);
    int code = -1;
    EXPECT_TRUE(clients.pumpUntil([&] { return server.exited(&code); }, 15.0)) << server.output();
    EXPECT_EQ(code, 0);
}

// Alice never leaves her room, so only the one-second timeout can end this drain.
TEST(ServerOps, AfterTheDrainTimeoutThePlayersLeftAreToldAndTheServerStops) {
    Server server({"--port", "0", "--drain-timeout", "1"});
    ASSERT_TRUE(server.waitForPort()) << server.output();
    Clients clients;
    auto& a = clients.add("Alice", server.address());
    ASSERT_TRUE(clients.connectToLobby(a));
    ASSERT_TRUE(clients.create(a, "stays") && a.inRoom());
    server.signal(SIGTERM);
    int code = -1;
    // The exit and the client's notice can come in either order, so one wait covers both.
    EXPECT_TRUE(clients.pumpUntil([&] { return server.exited(&code) && clients.reason(a).has_value(); }, 15.0))
        << server.output();
    EXPECT_EQ(code, 0);
    EXPECT_EQ(clients.reason(a), net::DisconnectReason::ServerShutdown);
    EXPECT_NE(server.output().find("drain timeout"), std::string::npos) << server.output();
}

TEST(ServerOps, TheConfigFileSetsOptionsFlagsWinAndSighupReloadsTheLimits) {
    const std::string config = tempPath("server.toml");
    // The file's port would fail (it is taken by nobody, but the flag must win); its limit and
    // log format hold.
    writeFile(config, "port = 1\nmax-players-per-room = 2\nlog-format = \"json\"\nlog-level = \"debug\"\n");
    // The flag's 0 has to beat the file's port, while the options without a flag come from the
    // file.
    Server server({"--config", config, "--port", "0"});
    ASSERT_TRUE(server.waitForPort()) << server.output();
    Clients clients;
    auto& a = clients.add("Alice", server.address());
    auto& b = clients.add("Bob", server.address());
    ASSERT_TRUE(clients.connectToLobby(a) && clients.connectToLobby(b));
    ASSERT_TRUE(clients.create(a, "before") && a.inRoom());
    // The client asks for no limit of its own, so the 2 comes from the file, as the 3 does after
    // the reload.
    EXPECT_EQ(a.room()->maxPlayers, 2);

    // The format stays JSON because the end of the test parses the complete output line by line.
    writeFile(config, "port = 1\nmax-players-per-room = 3\nlog-format = \"json\"\n");
    server.signal(SIGHUP);
    // kill returns before the file is read again. A room created before this line appears could
    // still get the old limit of 2.
    ASSERT_TRUE(clients.pumpUntil([&] { return server.output().find("reloaded") != std::string::npos; }))
        << server.output();
    ASSERT_TRUE(clients.create(b, "after") && b.inRoom());
    EXPECT_EQ(b.room()->maxPlayers, 3);

    // A broken file on reload keeps what runs.
    writeFile(config, "max-players-per-room = lots\n");
    server.signal(SIGHUP);
    // "reload failed" does not contain "reloaded", so neither wait can be satisfied by the other's
    // message.
    ASSERT_TRUE(clients.pumpUntil([&] { return server.output().find("reload failed") != std::string::npos; }))
        << server.output();
    int code = -1;
    EXPECT_FALSE(server.exited(&code));

    // Both players are still in their rooms, so SIGTERM would start a drain here; SIGINT ends the
    // server without one.
    server.signal(SIGINT);
    EXPECT_TRUE(clients.pumpUntil([&] { return server.exited(&code); }));
    EXPECT_EQ(code, 0);
    // Every line is a JSON log record.
    std::istringstream lines(server.output());
    int records = 0;
    for (std::string line; std::getline(lines, line);) {
        // With exceptions turned off a line that is not JSON gives a discarded value, which is no
        // object, so the assertion fails and shows the line.
        auto j = nlohmann::json::parse(line, nullptr, false);
        ASSERT_TRUE(j.is_object() && j.contains("time") && j.contains("level") && j.contains("message")) << line;
        ++records;
    }
    // The three messages awaited above (listening, reloaded, reload failed) set this floor, so an
    // empty output cannot pass.
    EXPECT_GE(records, 3);
    std::remove(config.c_str());
}

// These servers run inside the test and find each other through a Redis of its own, so the drain
// is started by a direct call instead of a signal.
TEST(ServerOps, ADrainingServerLeavesTheDirectorysServersForNewRoomsWhileItsRoomsPlayOn) {
    if (RedisProcess::binary().empty()) GTEST_SKIP() << "redis-server is not installed (Debian package redis-server)";
    std::string error;
    auto redis = RedisProcess::start(&error);
    ASSERT_TRUE(redis) << error;
    Clients h(redis->url());
    auto* draining = h.addServer();
    auto* other = h.addServer();
    ASSERT_TRUE(draining && other && h.waitForServers(2));
    auto& a = h.add("Alice", draining->address());
    ASSERT_TRUE(h.connectToLobby(a));
    ASSERT_TRUE(h.create(a, "before") && a.inRoom());
    // The rest depends on this: Alice's room must be on the server that drains next, or the last
    // checks would prove nothing.
    ASSERT_EQ(a.serverAddress(), draining->address()) << "a tie goes to the server the client is on";

    draining->drain();
    // The list held two servers before. The change travels through Redis, so the test polls until
    // one is left, and only then lets Bob create.
    EXPECT_TRUE(h.pumpUntil([&] { return other->directory()->servers().size() == 1; }))
        << "the other server still offers the draining one for new rooms";
    // A create on the draining server's lobby goes to the other server.
    auto& b = h.add("Bob", draining->address());
    // A draining server still lets clients into its lobby; it is the new room that goes elsewhere.
    ASSERT_TRUE(h.connectToLobby(b));
    ASSERT_TRUE(h.create(b, "during") && b.inRoom()) << b.lastError();
    EXPECT_EQ(b.serverAddress(), other->address());
    // The room already there plays on.
    ASSERT_TRUE(a.setRoomProperties({{"Round", Value{std::int32_t{2}}}}));
    EXPECT_TRUE(h.pumpUntil([&] { return a.room() && a.room()->properties.count("Round"); }));
    EXPECT_TRUE(a.inRoom());
}

}  // namespace
}  // namespace bm::test
