// brakmoor-server: the room service on one UDP port.
//
// One ENet host served by one thread (EmbeddedServer); the main thread only waits for a signal,
// prints statistics and, when asked, serves the metrics as Prometheus text over HTTP.
#include <CLI/CLI.hpp>
#include <httplib.h>

#include <arpa/inet.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <thread>

#include "platform/core/Log.h"
#include "server/EmbeddedServer.h"

namespace {

std::atomic<bool> g_stop{false};
std::atomic<bool> g_printStats{false};

void onStop(int) { g_stop = true; }
void onStats(int) { g_printStats = true; }

bool isIpv4(const std::string& s) {
    in_addr a{};
    return inet_pton(AF_INET, s.c_str(), &a) == 1;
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
    auto server = bm::server::EmbeddedServer::startEnet(options, &error, &log);
    if (!server) {
        std::cerr << "brakmoor-server: " << error << '\n';
        return 1;
    }
    std::cout << "brakmoor-server listening on udp " << bind << ':' << server->port() << std::endl;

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
