/*
 * Runs the outside processes the directory tests need and drives the servers and clients that live
 * in the test process. Both process classes share one pair of helpers, which fork and exec with
 * output sent to a file, then signal and wait. Their start functions poll until the child proves
 * ready, or return null with the error text set. The harness owns its servers and clients, and its
 * waiting functions service the clients on the calling thread between checks of a condition.
 */
#include "tests/server/DirectoryHarness.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "server/RedisConnection.h"

namespace bm::test {

int freeTcpPort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return 0;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose an unused port, which getsockname then reads back. If any step
    // fails the result stays 0.
    a.sin_port = 0;
    socklen_t len = sizeof a;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    ::close(fd);
    return port;
}

pid_t spawnProcess(const std::vector<std::string>& args, const std::string& outFile) {
    // Everything is prepared before the fork: the child of a threaded process only execs.
    std::vector<char*> argv;
    // The pointers lead into the strings of args, which stay alive across the fork. execv takes
    // non-const pointers but does not write through them, and it needs the closing null.
    for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int fd = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = ::fork();
    // If the output file could not be opened, the child runs on with the inherited streams. When
    // exec fails it leaves through _exit, so the parent's exit handlers and copied stdio buffers
    // are not run a second time.
    if (pid == 0) {
        if (fd >= 0) {
            ::dup2(fd, 1);
            ::dup2(fd, 2);
        }
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    // The child holds its own duplicates, so the parent's descriptor is no longer needed.
    if (fd >= 0) ::close(fd);
    return pid;
}

int reapProcess(pid_t& pid, int sig) {
    // kill with pid 0 or -1 would signal a whole group of processes, so such values stop here.
    // This also covers a failed fork and a process that was already reaped.
    if (pid <= 0) return -1;
    if (sig) ::kill(pid, sig);
    int status = 0;
    ::waitpid(pid, &status, 0);
    pid = -1;
    // Death by a signal is not an exit, so a child ended by SIGKILL gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

namespace {

pid_t spawn(const std::vector<std::string>& args, const std::string& outFile) { return spawnProcess(args, outFile); }
void reap(pid_t& pid, int sig) { reapProcess(pid, sig); }

}  // namespace

std::string RedisProcess::binary() {
    for (const char* p : {"/usr/bin/redis-server", "/usr/local/bin/redis-server", "/usr/sbin/redis-server"})
        if (::access(p, X_OK) == 0) return p;
    return "";
}

std::unique_ptr<RedisProcess> RedisProcess::start(std::string* error, int port) {
    std::string bin = binary();
    if (bin.empty()) {
        *error = "redis-server is not installed";
        return nullptr;
    }
    std::unique_ptr<RedisProcess> r(new RedisProcess);
    // A caller that passes a port can bring a new server up where an earlier one listened.
    r->port_ = port ? port : freeTcpPort();
    // mkdtemp replaces the X characters in place, so this must be a writable array.
    char tmpl[] = "/tmp/bm-redis-XXXXXX";
    if (!::mkdtemp(tmpl)) {
        *error = "no temp directory";
        return nullptr;
    }
    r->dir_ = tmpl;
    // The empty save rule and appendonly no switch persistence off. With daemonize no the server
    // stays the forked process itself, so pid_ is the one to signal later.
    r->pid_ = spawn({bin, "--port", std::to_string(r->port_), "--bind", "127.0.0.1", "--save", "", "--appendonly", "no",
                     "--dir", r->dir_, "--daemonize", "no", "--protected-mode", "yes", "--loglevel", "warning"},
                    r->dir_ + "/redis.log");
    server::RedisConnection c("127.0.0.1", r->port_, 200);
    // Up to 100 tries with 50 ms between them, about five seconds of sleeping. Redis answers PING
    // with a status reply. If none comes, dropping r kills the child and removes its directory.
    for (int i = 0; i < 100; ++i) {
        auto pong = c.command({"PING"});
        if (pong && pong->type == server::RedisReply::Type::Status) return r;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    *error = "redis-server did not answer on port " + std::to_string(r->port_);
    return nullptr;
}

RedisProcess::~RedisProcess() {
    // The process is dead and reaped before its directory goes, so it can't write there any more.
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    kill();
    std::error_code ec;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
}

void RedisProcess::kill() { reap(pid_, SIGKILL); }

std::unique_ptr<ServerProcess> ServerProcess::start(const std::vector<std::string>& args, std::string* error) {
    std::unique_ptr<ServerProcess> s(new ServerProcess);
    static int calls = 0;
    // The process id separates test processes running side by side, and the counter separates
    // starts within one of them.
    s->outFile_ = testing::TempDir() + "/brakmoor-server-" + std::to_string(::getpid()) + "-" + std::to_string(++calls) + ".txt";
    std::vector<std::string> argv{BM_SERVER_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    // One service thread unless the test asks for more: the budgets and slots the tests hold a
    // server to are one host's.
    if (std::find(args.begin(), args.end(), "--threads") == args.end()) argv.insert(argv.end(), {"--threads", "1"});
    s->pid_ = spawn(argv, s->outFile_);
    const std::string marker = "brakmoor-server listening on udp ";
    // A server given --directory must also print its directory line before it counts as ready.
    // Without the option that condition is met from the start.
    bool wantsDirectory = std::find(args.begin(), args.end(), "--directory") != args.end();
    // Each round reads the file again from the top, because the child is still adding to it. 200
    // rounds of 25 ms give about five seconds.
    for (int i = 0; i < 200; ++i) {
        std::ifstream in(s->outFile_);
        std::string line;
        bool directory = !wantsDirectory;
        std::string address;
        while (std::getline(in, line)) {
            // rfind at position 0 is a prefix test. What follows the marker is the address, so a
            // test can pass port 0 and still learn where to connect.
            if (line.rfind(marker, 0) == 0) address = line.substr(marker.size());
            if (line.rfind("room directory ", 0) == 0) directory = true;
        }
        if (!address.empty() && directory) {
            s->address_ = address;
            return s;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    std::ifstream in(s->outFile_);
    std::stringstream ss;
    ss << in.rdbuf();
    *error = "brakmoor-server did not start: " + ss.str();
    return nullptr;
}

ServerProcess::~ServerProcess() {
    // SIGTERM lets the server shut down by itself, and the wait ends before its output file is
    // removed. After kill() the pid is -1 and nothing is signalled.
    reap(pid_, SIGTERM);
    std::remove(outFile_.c_str());
}

void ServerProcess::kill() { reap(pid_, SIGKILL); }

std::string ServerProcess::output() const {
    std::ifstream in(outFile_);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

DirectoryHarness::~DirectoryHarness() {
    // Clients are destroyed while the servers they talk to still run.
    clients_.clear();
    for (auto& s : servers_) s->stop();
}

server::DirectoryOptions DirectoryHarness::directoryOptions(bool hostsRooms) const {
    server::DirectoryOptions d;
    d.url = redisUrl_;
    d.hostsRooms = hostsRooms;
    d.ttlSeconds = 1.0;
    d.listIntervalSeconds = 0.1;
    d.timeoutMs = 200;
    d.retrySeconds = 0.2;
    return d;
}

server::EmbeddedServer* DirectoryHarness::addServer(bool hostsRooms) {
    server::EmbeddedServerOptions o;
    o.directory = directoryOptions(hostsRooms);
    std::string error;
    auto s = server::EmbeddedServer::startEnet(o, &error, &log_);
    // ADD_FAILURE records the error without leaving the function, so the caller gets null and has
    // to check it.
    if (!s) {
        ADD_FAILURE() << error;
        return nullptr;
    }
    // The vector holds pointers, so the server returned here stays at its address when more are
    // added. The same holds for clients.
    servers_.push_back(std::move(s));
    return servers_.back().get();
}

net::RoomClient& DirectoryHarness::addClient(const std::string& nickname, const std::string& serverAddress) {
    auto t = net::EnetTransport::client();
    t->setPeerTimeout(300, 1500);
    clients_.push_back(std::make_unique<net::RoomClient>(std::move(t)));
    auto& c = *clients_.back();
    c.settings().serverAddress = serverAddress;
    c.setNickname(nickname);
    return c;
}

bool DirectoryHarness::pumpUntil(const std::function<bool()>& done, double seconds) {
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until) {
        if (done()) return true;
        for (auto& c : clients_) c->service();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // One last check, since the final round of servicing may have met the condition after the
    // loop's own test.
    return done();
}

void DirectoryHarness::pumpFor(double seconds) {
    // The condition is never true, so this runs for the full time.
    pumpUntil([] { return false; }, seconds);
}

bool DirectoryHarness::connectToLobby(net::RoomClient& c) {
    if (!c.connect("v0.0.1")) return false;
    return pumpUntil([&] { return c.inLobby(); });
}

bool DirectoryHarness::waitForServers(std::size_t servers, double seconds) {
    return pumpUntil(
        [&] {
            // Every in-process server must see exactly this number, so one with too many entries
            // keeps the wait going too.
            for (auto& s : servers_)
                if (s->directory()->servers().size() != servers) return false;
            return true;
        },
        seconds);
}

}  // namespace bm::test
