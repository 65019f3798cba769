// brakmoor-server: the room service on one UDP port.
//
// One ENet host served by one thread (EmbeddedServer); the main thread only waits for a signal,
// prints statistics and, when asked, serves the metrics as Prometheus text over HTTP.
// With --directory the server is one of several game servers sharing a room directory in Redis.
#include <CLI/CLI.hpp>
#include <httplib.h>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <thread>

#include "platform/core/Log.h"
#include "server/EmbeddedServer.h"
#include "server/RedisConnection.h"

namespace {

std::atomic<bool> g_stop{false};
std::atomic<bool> g_printStats{false};

void onStop(int) { g_stop = true; }
void onStats(int) { g_printStats = true; }

bool isIpv4(const std::string& s) {
    in_addr a{};
    return inet_pton(AF_INET, s.c_str(), &a) == 1;
}

// The address other machines most likely reach this one at: the first IPv4 address of an
// interface that is up and not the loopback, else the loopback.
std::string guessHostAddress() {
    std::string found = "127.0.0.1";
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return found;
    for (ifaddrs* a = list; a; a = a->ifa_next) {
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET || !(a->ifa_flags & IFF_UP) || (a->ifa_flags & IFF_LOOPBACK))
            continue;
        char text[INET_ADDRSTRLEN] = {};
        auto* in = reinterpret_cast<sockaddr_in*>(a->ifa_addr);
        if (inet_ntop(AF_INET, &in->sin_addr, text, sizeof text)) {
            found = text;
            break;
        }
    }
    freeifaddrs(list);
    return found;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"brakmoor-server: the Brakmoor room service (lobby, rooms, properties, remote calls, object streams) over UDP"};
    int port = 5055;
    std::string bind = "0.0.0.0";
    int metricsPort = 0;
    std::string metricsBind = "127.0.0.1";
    bool stats = false;
    double statsInterval = 0;
    int maxPeers = 4095;
    double turnMs = 1.0;
    std::string logLevel = "info";
    bm::server::ServerLimits limits;
    std::string directory;
    std::string publicAddress;
    std::string directoryPrefix = "brakmoor:";
    double directoryTtl = 10.0;
    bool lobbyOnly = false;

    auto ipv4 = CLI::Validator([](std::string& s) { return isIpv4(s) ? std::string() : "not an IPv4 address: " + s; },
                               "IPV4");
    app.add_option("--port,-p", port, "UDP port to listen on; 0 picks a free port and prints it")
        ->check(CLI::Range(0, 65535))
        ->capture_default_str();
    app.add_option("--bind,-b", bind, "IPv4 address to listen on")->check(ipv4)->capture_default_str();
    app.add_option("--metrics-port", metricsPort, "TCP port serving Prometheus text at /metrics; 0 turns it off")
        ->check(CLI::Range(0, 65535))
        ->capture_default_str();
    app.add_option("--metrics-bind", metricsBind, "IPv4 address of the metrics port (keep it local)")
        ->check(ipv4)
        ->capture_default_str();
    app.add_flag("--stats", stats, "Print the metrics to stdout on SIGUSR1 and when the server stops");
    app.add_option("--stats-interval", statsInterval, "With --stats, also print them every this many seconds; 0: never")
        ->check(CLI::Range(0.0, 86400.0))
        ->capture_default_str();
    app.add_option("--max-peers", maxPeers, "Connections the host accepts (every slot costs time in each service turn)")->check(CLI::Range(1, 4095))->capture_default_str();
    app.add_option("--turn-ms", turnMs, "Length of one service turn in milliseconds; output is flushed once per turn")
        ->check(CLI::Range(0.05, 50.0))
        ->capture_default_str();
    app.add_option("--max-rooms", limits.maxRooms, "Rooms the server holds")->check(CLI::Range(1, 1000000))->capture_default_str();
    app.add_option("--max-players-per-room", limits.maxPlayersPerRoom, "Largest player limit of a room")
        ->check(CLI::Range(1, 1024))
        ->capture_default_str();
    app.add_option("--messages-per-second", limits.messagesPerSecond, "Sustained messages one client may send per second")
        ->check(CLI::Range(1.0, 1e6))
        ->capture_default_str();
    app.add_option("--bytes-per-second", limits.bytesPerSecond, "Sustained bytes one client may send per second")
        ->check(CLI::Range(64.0, 1e9))
        ->capture_default_str();
    app.add_option("--directory", directory,
                   "Room directory redis://HOST:PORT shared by several game servers; without it the server is alone");
    app.add_option("--public-address", publicAddress,
                   "HOST:PORT clients reach this server at, published in the directory (default: the bind address, "
                   "or this machine's first non-loopback IPv4 address, and the listening port)");
    app.add_option("--directory-ttl", directoryTtl,
                   "Seconds the directory keeps this server's rooms after its last refresh (it refreshes at a third)")
        ->check(CLI::Range(0.5, 3600.0))
        ->capture_default_str();
    app.add_option("--directory-prefix", directoryPrefix, "Namespace of the directory's Redis keys")
        ->check(CLI::Validator(
            [](std::string& s) {
                if (s.empty() || s.size() > 64) return std::string("1 to 64 characters");
                for (char c : s)
                    if (!std::isalnum(static_cast<unsigned char>(c)) && c != ':' && c != '_' && c != '-')
                        return std::string("only letters, digits, ':', '_' and '-'");
                return std::string();
            },
            "PREFIX"))
        ->capture_default_str();
    app.add_flag("--lobby-only", lobbyOnly, "With --directory: serve the lobby only and send every new room to a game server");
    app.add_option("--log-level", logLevel, "debug, info, warning or error")
        ->check(CLI::IsMember({"debug", "info", "warning", "error"}))
        ->capture_default_str();

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        std::cerr << "brakmoor-server: " << e.what() << "\nRun 'brakmoor-server --help' for the options.\n";
        return 2;
    }
    limits.messageBurst = limits.messagesPerSecond * 2;
    limits.byteBurst = limits.bytesPerSecond * 2;

    bm::Log log;
    bm::LogLevel level = logLevel == "debug"     ? bm::LogLevel::Debug
                         : logLevel == "warning" ? bm::LogLevel::Warning
                         : logLevel == "error"   ? bm::LogLevel::Error
                                                 : bm::LogLevel::Info;
    log.setEchoLevel(level);
    log.setEcho(true);

    bm::server::EmbeddedServerOptions options;
    options.bindAddress = bind;
    options.port = static_cast<std::uint16_t>(port);
    options.maxPeers = static_cast<std::size_t>(maxPeers);
    options.limits = limits;
    options.turnSeconds = turnMs / 1000.0;
    std::string error;
    if (!directory.empty()) {
        std::string host;
        int redisPort = 0;
        if (!bm::server::RedisConnection::parseUrl(directory, host, redisPort, &error)) {
            std::cerr << "brakmoor-server: --directory: " << error << "\nRun 'brakmoor-server --help' for the options.\n";
            return 2;
        }
        if (!publicAddress.empty()) {
            auto colon = publicAddress.rfind(':');
            bool ok = colon != std::string::npos && colon > 0 && colon + 1 < publicAddress.size();
            for (std::size_t i = colon + 1; ok && i < publicAddress.size(); ++i) ok = std::isdigit(static_cast<unsigned char>(publicAddress[i]));
            if (!ok) {
                std::cerr << "brakmoor-server: --public-address: expected HOST:PORT, got '" << publicAddress
                          << "'\nRun 'brakmoor-server --help' for the options.\n";
                return 2;
            }
        }
        options.directory.url = directory;
        options.directory.keyPrefix = directoryPrefix;
        options.directory.ttlSeconds = directoryTtl;
        options.directory.hostsRooms = !lobbyOnly;
    } else if (lobbyOnly || !publicAddress.empty()) {
        std::cerr << "brakmoor-server: --lobby-only and --public-address need --directory\n";
        return 2;
    }
    // A port of 0 in the public address stands for the port the server ends up listening on.
    if (!directory.empty() && publicAddress.empty())
        publicAddress = (bind == "0.0.0.0" ? guessHostAddress() : bind) + ":" + std::to_string(port);
    options.directory.publicAddress = publicAddress;
    auto server = bm::server::EmbeddedServer::startEnet(options, &error, &log);
    if (!server) {
        std::cerr << "brakmoor-server: " << error << '\n';
        return 1;
    }
    std::cout << "brakmoor-server listening on udp " << bind << ':' << server->port() << std::endl;
    if (auto* d = server->directory())
        std::cout << "room directory " << d->options().url << " as server " << d->serverId() << " at " << d->address()
                  << (lobbyOnly ? " (lobby only)" : "") << std::endl;

    httplib::Server http;
    std::thread httpThread;
    if (metricsPort != 0) {
        http.Get("/metrics", [&](const httplib::Request&, httplib::Response& res) {
            res.set_content(server->metrics().prometheus(), "text/plain; version=0.0.4");
        });
        if (!http.bind_to_port(metricsBind, metricsPort)) {
            std::cerr << "brakmoor-server: cannot listen for metrics on " << metricsBind << ':' << metricsPort << '\n';
            server->stop();
            return 1;
        }
        httpThread = std::thread([&] { http.listen_after_bind(); });
        std::cout << "metrics on http://" << metricsBind << ':' << metricsPort << "/metrics" << std::endl;
    }

    std::signal(SIGINT, onStop);
    std::signal(SIGTERM, onStop);
    std::signal(SIGUSR1, onStats);
    auto nextStats = std::chrono::steady_clock::now() + std::chrono::duration<double>(statsInterval);
    while (!g_stop) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        bool periodic = stats && statsInterval > 0 && std::chrono::steady_clock::now() >= nextStats;
        if (stats && (g_printStats.exchange(false) || periodic)) {
            std::cout << server->metrics().prometheus() << std::flush;
            nextStats = std::chrono::steady_clock::now() + std::chrono::duration<double>(statsInterval);
        }
    }
    server->stop();
    if (metricsPort != 0) {
        http.stop();
        httpThread.join();
    }
    if (stats) std::cout << server->metrics().prometheus() << std::flush;
    return 0;
}
