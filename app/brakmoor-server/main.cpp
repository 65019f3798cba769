// brakmoor-server: the room service on UDP.
//
// --threads service threads (ServiceThreads), each an ENet host on its own port with its own
// rooms; clients come to the first port and are sent to the thread that holds or gets their
// room. The main thread only waits for signals, prints statistics and, when asked, serves the
// metrics and the health checks over HTTP. With --directory every thread is one of the game
// servers sharing a room directory in Redis.
//
// Every option can also come from a TOML or JSON file (--config); options given on the command
// line win over the file. Signals: SIGTERM drains (no new rooms, running rooms play until they
// empty or --drain-timeout passes, then the server tells the remaining clients and stops; a second
// SIGTERM stops at once), SIGINT stops at once, SIGHUP reads the configuration again and applies
// its limits and log level, SIGUSR1 prints the metrics (with --stats).
#include <CLI/CLI.hpp>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <iostream>
#include <thread>

#include <sched.h>

#include "platform/core/Log.h"
#include "demo/DemoRecorder.h"
#include "demo/DemoWriter.h"
#include "server/ServiceThreads.h"
#include "server/RedisConnection.h"

namespace {

// The handlers below set these flags and the loop in main acts on them. They are atomic because a
// handler can run on whichever thread receives the signal.
std::atomic<bool> g_stopNow{false};
// A count and not a flag, since a second SIGTERM means something else than the first.
std::atomic<int> g_terms{0};
std::atomic<bool> g_reload{false};
std::atomic<bool> g_printStats{false};

// A signal handler may interrupt code that holds a lock, so the handlers do no more than change an
// atomic. Logging, reloading and stopping are left to main.
void onInterrupt(int) { g_stopNow = true; }
void onTerminate(int) { g_terms.fetch_add(1); }
void onReload(int) { g_reload = true; }
void onStats(int) { g_printStats = true; }

// Everything the command line (and the configuration file) sets.
struct Settings {
    // Set by parseSettings when --config was given; used in the message after a reload.
    std::string configFile;
    int port = 5055;
    std::string bind = "0.0.0.0";
    int metricsPort = 0;
    std::string metricsBind = "127.0.0.1";
    bool stats = false;
    double statsInterval = 0;
    int maxPeers = 4095;
    double turnMs = 1.0;
    double flushMs = 0.0;
    std::string logLevel = "info";
    std::string logFormat = "text";
    double drainTimeout = 300;
    // Must stand before memoryBudget, whose default is read from it; members are initialized in
    // the order of their declaration.
    bm::server::ServerLimits limits;
    std::size_t memoryBudget = limits.memoryBudget;
    std::string directory;
    std::string publicAddress;
    std::string directoryPrefix = "brakmoor:";
    double directoryTtl = 10.0;
    bool lobbyOnly = false;
    std::string record;  // a directory: record the rooms there
    std::string recordRooms = "all";
    // 64 shifted by 20 bits is 67108864 bytes, or 64MB, matching the default shown in the help.
    // recordQueue has the same value.
    std::size_t recordMaxBytes = 64u << 20;
    double recordMaxSeconds = 3600;
    double recordKeyframeSeconds = 5;
    std::size_t recordQueue = 64u << 20;
    int threads = 0;  // 0: one per core this process may run on
};

// The cores this process may run on (what taskset allows), at least one.
int usableCores() {
    // The affinity mask is preferred, because a process held to a few cores would otherwise start
    // too many threads. If it cannot be read, hardware_concurrency() answers, and since that may
    // be 0 when unknown, the result is raised to 1.
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
    return std::max(1u, std::thread::hardware_concurrency());
}

// inet_pton takes just the full form of four decimal numbers, so host names and shortened
// addresses are refused.
bool isIpv4(const std::string& s) {
    in_addr a{};
    return inet_pton(AF_INET, s.c_str(), &a) == 1;
}

// A configuration file in TOML (or INI) or, when its first character is '{', in JSON: one object
// whose keys are the long option names without the dashes.
class ConfigFile : public CLI::ConfigTOML {
public:
    // Turns JSON into the same list of items that CLI11 makes from TOML, so values from both
    // formats pass through the same option checks. {"port": 5055} becomes an item named port with
    // the single input "5055", as if it had been typed.
    std::vector<CLI::ConfigItem> from_config(std::istream& input) const override {
        // Skips leading white space so that the peek sees the first real character. Peeking does
        // not consume it, so the TOML reader still gets its text from there.
        input >> std::ws;
        if (input.peek() != '{') return CLI::ConfigTOML::from_config(input);
        nlohmann::json j;
        try {
            j = nlohmann::json::parse(input);
        } catch (const nlohmann::json::exception& e) {
            // parseSettings catches CLI11's errors only; a JSON exception passed on as it is would
            // end the program, also during a reload.
            throw CLI::FileError(std::string("the configuration is not valid JSON: ") + e.what());
        }
        // Without this an array would be accepted, with its positions 0, 1, 2 as option names.
        if (!j.is_object()) throw CLI::FileError("the JSON configuration must be one object");
        std::vector<CLI::ConfigItem> items;
        for (auto& entry : j.items()) {
            const std::string& key = entry.key();
            const nlohmann::json& value = entry.value();
            CLI::ConfigItem item;
            item.name = key;
            // Options are parsed from text, so numbers and booleans are written out: true becomes
            // "true". Null, objects and nested arrays have no such form and are refused, with the
            // key named.
            auto text = [&](const nlohmann::json& v) {
                if (v.is_string()) return v.get<std::string>();
                if (v.is_boolean() || v.is_number()) return v.dump();
                throw CLI::FileError("the JSON configuration key \"" + key + "\" must be a string, number or boolean");
            };
            // An array gives the option several inputs, as repeating values on the command line
            // would.
            if (value.is_array())
                for (auto& v : value) item.inputs.push_back(text(v));
            else
                item.inputs.push_back(text(value));
            items.push_back(std::move(item));
        }
        return items;
    }
};

// Registers the options with the fields of s as their targets. The defaults in the help are
// captured from s at this point, so it must still hold its initial values. Both the start and a
// reload come through here, so they accept the same input.
void describe(CLI::App& app, Settings& s) {
    app.set_version_flag("--version", "brakmoor-server " BM_VERSION);
    // Without this formatter --config would understand TOML and INI only.
    app.config_formatter(std::make_shared<ConfigFile>());
    app.set_config("--config", "",
                   "Read options from this TOML or JSON file, one key per long option (port = 5055 or "
                   "{\"port\": 5055}); options on the command line win; SIGHUP reads it again")
        ->check(CLI::ExistingFile)
        ->type_name("FILE");
    // An unknown key is an error, so a misspelt option in the file stops the start instead of
    // being passed over.
    app.allow_config_extras(CLI::config_extras_mode::error);

    // A CLI11 validator returns an empty string when the value is accepted and otherwise the text
    // of the error.
    auto ipv4 = CLI::Validator([](std::string& v) { return isIpv4(v) ? std::string() : "not an IPv4 address: " + v; },
                               "IPV4");
    app.add_option("--port,-p", s.port, "UDP port to listen on; 0 picks a free port and prints it")
        ->check(CLI::Range(0, 65535))
        ->capture_default_str();
    app.add_option("--bind,-b", s.bind, "IPv4 address to listen on")->check(ipv4)->capture_default_str();
    app.add_option("--metrics-port", s.metricsPort,
                   "TCP port serving Prometheus text at /metrics and the checks /healthz (alive) and /readyz "
                   "(accepting rooms); 0 turns it off")
        ->check(CLI::Range(0, 65535))
        ->capture_default_str();
    app.add_option("--metrics-bind", s.metricsBind, "IPv4 address of the metrics port (keep it local)")
        ->check(ipv4)
        ->capture_default_str();
    app.add_flag("--stats", s.stats, "Print the metrics to stdout on SIGUSR1 and when the server stops");
    app.add_option("--stats-interval", s.statsInterval, "With --stats, also print them every this many seconds; 0: never")
        ->check(CLI::Range(0.0, 86400.0))
        ->capture_default_str();
    // The range starts at 1, so 0 cannot be given and keeps its meaning of not set.
    // checkSettings() replaces it by the number of usable cores.
    app.add_option("--threads", s.threads,
                   "Service threads, each with its own UDP port (--port, --port + 1, ...) and rooms; clients come to "
                   "--port and are sent on to the thread of their room. Default: one per core this process may use")
        ->check(CLI::Range(1, 256));
    app.add_option("--max-peers", s.maxPeers,
                   "Connections one service thread's host accepts (every slot costs time in each service turn)")
        ->check(CLI::Range(1, 4095))
        ->capture_default_str();
    app.add_option("--turn-ms", s.turnMs, "Length of one service turn in milliseconds; output is flushed once per turn")
        ->check(CLI::Range(0.05, 50.0))
        ->capture_default_str();
    app.add_option("--flush-ms", s.flushMs,
                   "A client's output goes out at most once per this many milliseconds: fewer, fuller datagrams "
                   "for at most this much more latency; 0: at the end of every turn")
        ->check(CLI::Range(0.0, 50.0))
        ->capture_default_str();
    app.add_option("--max-rooms", s.limits.maxRooms, "Rooms the server holds")->check(CLI::Range(1, 1000000))->capture_default_str();
    app.add_option("--max-players-per-room", s.limits.maxPlayersPerRoom, "Largest player limit of a room")
        ->check(CLI::Range(1, 1024))
        ->capture_default_str();
    // Only the sustained rate is an option. The burst that goes with it is derived in
    // checkSettings(), as for bytes and room operations.
    app.add_option("--messages-per-second", s.limits.messagesPerSecond, "Sustained messages one client may send per second")
        ->check(CLI::Range(1.0, 1e6))
        ->capture_default_str();
    app.add_option("--bytes-per-second", s.limits.bytesPerSecond, "Sustained bytes one client may send per second")
        ->check(CLI::Range(64.0, 1e9))
        ->capture_default_str();
    // The argument false makes KB mean 1024 bytes, so 512MB is 536870912. The default is given as
    // text because the captured value would appear in the help as a plain number of bytes.
    app.add_option("--memory-budget", s.memoryBudget,
                   "Memory for what clients make the server hold (sizes like 512MB); the budgets below are shares of it")
        ->transform(CLI::AsSizeValue(false))
        ->default_str("512MB");
    app.add_option("--peer-queue-budget", s.limits.peerQueueBytes,
                   "Output queued for one client before it is disconnected (default: a sixteenth of the budget)")
        ->transform(CLI::AsSizeValue(false));
    app.add_option("--queue-budget", s.limits.queueBytes,
                   "Output queued for all clients before the largest queue is dropped (default: a quarter of the budget)")
        ->transform(CLI::AsSizeValue(false));
    app.add_option("--room-state-budget", s.limits.roomStateBytes,
                   "What one room may buffer: objects, room and player properties (default: a 32nd of the budget)")
        ->transform(CLI::AsSizeValue(false));
    app.add_option("--rooms-state-budget", s.limits.roomsStateBytes,
                   "What all rooms together may buffer (default: a quarter of the budget)")
        ->transform(CLI::AsSizeValue(false));
    app.add_option("--room-list-budget", s.limits.roomListBytes, "Length of one room list (default: a 512th of the budget)")
        ->transform(CLI::AsSizeValue(false));
    app.add_option("--max-objects-per-room", s.limits.maxObjectsPerRoom, "Live network objects of one room")
        ->check(CLI::Range(1, 1000000))
        ->capture_default_str();
    app.add_option("--room-ops-per-second", s.limits.roomOpsPerSecond,
                   "Sustained creates, joins, leaves and lobby joins of one client per second (bursts of five times as many)")
        ->check(CLI::Range(0.01, 1000.0))
        ->capture_default_str();
    app.add_option("--hello-timeout", s.limits.helloTimeout, "Seconds a new connection has to greet")
        ->check(CLI::Range(0.1, 3600.0))
        ->capture_default_str();
    app.add_option("--idle-timeout", s.limits.idleTimeout, "Seconds a greeted client may stay in neither the lobby nor a room")
        ->check(CLI::Range(0.1, 86400.0))
        ->capture_default_str();
    app.add_option("--connections-per-address", s.limits.maxConnectionsPerAddress,
                   "Connections one IP address may hold, handshakes included; 0: any number (read at start only)")
        ->check(CLI::Range(0, 4095))
        ->capture_default_str();
    app.add_option("--handshakes-per-second", s.limits.handshakesPerSecond,
                   "New connections one IP address may start per second (bursts of --handshake-burst); 0: any number "
                   "(read at start only)")
        ->check(CLI::Range(0.0, 1e6))
        ->capture_default_str();
    app.add_option("--handshake-burst", s.limits.handshakeBurst, "Handshakes one IP address may start at once")
        ->check(CLI::Range(1.0, 1e6))
        ->capture_default_str();
    app.add_option("--peer-timeout-ms", s.limits.peerTimeoutMs,
                   "Milliseconds of silence after which a client counts as lost (read at start only)")
        ->check(CLI::Range(200, 120000))
        ->capture_default_str();
    // Has no validator here; checkSettings() parses the URL, so a malformed one is still reported
    // before anything starts.
    app.add_option("--directory", s.directory,
                   "Room directory redis://HOST:PORT shared by several game servers; without it the server is alone");
    app.add_option("--public-address", s.publicAddress,
                   "HOST:PORT clients reach this server at, published in the directory and sent in redirects between "
                   "service threads, thread i at PORT + i (default: the bind address, or this machine's first "
                   "non-loopback IPv4 address, and the listening port)");
    app.add_option("--directory-ttl", s.directoryTtl,
                   "Seconds the directory keeps this server's rooms after its last refresh (it refreshes at a third)")
        ->check(CLI::Range(0.5, 3600.0))
        ->capture_default_str();
    app.add_option("--directory-prefix", s.directoryPrefix, "Namespace of the directory's Redis keys")
        ->check(CLI::Validator(
            [](std::string& v) {
                if (v.empty() || v.size() > 64) return std::string("1 to 64 characters");
                // The cast is needed because isalnum is undefined for negative values, and char
                // can be negative for bytes outside ASCII.
                for (char c : v)
                    if (!std::isalnum(static_cast<unsigned char>(c)) && c != ':' && c != '_' && c != '-')
                        return std::string("only letters, digits, ':', '_' and '-'");
                return std::string();
            },
            "PREFIX"))
        ->capture_default_str();
    app.add_flag("--lobby-only", s.lobbyOnly, "With --directory: serve the lobby only and send every new room to a game server");
    app.add_option("--log-level", s.logLevel, "debug, info, warning or error")
        ->check(CLI::IsMember({"debug", "info", "warning", "error"}))
        ->capture_default_str();
    app.add_option("--log-format", s.logFormat, "Log lines on stderr as text or as one JSON object a line")
        ->check(CLI::IsMember({"text", "json"}))
        ->capture_default_str();
    app.add_option("--record", s.record,
                   "Record every room's traffic into this directory: one demo file per room and round")
        ->check(CLI::ExistingDirectory)
        ->type_name("DIR");
    app.add_option("--record-rooms", s.recordRooms,
                   "With --record: all rooms, or only those created with the room property Record set to true")
        ->check(CLI::IsMember({"all", "marked"}))
        ->capture_default_str();
    // The size is converted to bytes before the range is checked, so the limits are 4096 and
    // 268435456 bytes whatever unit was typed.
    app.add_option("--record-max-bytes", s.recordMaxBytes, "A recording goes on in a new file past this size (at most 256MB)")
        ->transform(CLI::AsSizeValue(false))
        ->check(CLI::Range(std::size_t{4096}, std::size_t{256} << 20))
        ->default_str("64MB");
    app.add_option("--record-max-seconds", s.recordMaxSeconds, "A recording goes on in a new file past this age")
        ->check(CLI::Range(1.0, 86400.0))
        ->capture_default_str();
    app.add_option("--record-keyframe-seconds", s.recordKeyframeSeconds,
                   "Seconds between the room states written into a recording (where a reader can start)")
        ->check(CLI::Range(0.5, 600.0))
        ->capture_default_str();
    app.add_option("--record-queue", s.recordQueue,
                   "Recording waiting for the disk before the rest is left out of the files (marked as a gap); play "
                   "never waits for it")
        ->transform(CLI::AsSizeValue(false))
        ->default_str("64MB");
    app.add_option("--drain-timeout", s.drainTimeout,
                   "On SIGTERM, seconds the running rooms may play on (no new rooms) before the server stops; "
                   "0: stop at once")
        ->check(CLI::Range(0.0, 86400.0))
        ->capture_default_str();
}

// The checks that span options; empty when the settings are usable.
std::string checkSettings(Settings& s) {
    // Bursts are not options, so they are worked out again after each parse: two seconds' worth of
    // messages and bytes, five of room operations. A client allowed 2 room operations per second
    // may thus do 10 at once.
    s.limits.messageBurst = s.limits.messagesPerSecond * 2;
    s.limits.byteBurst = s.limits.bytesPerSecond * 2;
    s.limits.roomOpBurst = s.limits.roomOpsPerSecond * 5;
    // Catches a missing unit: --memory-budget 512 means 512 bytes and is refused, with a hint at
    // the cause.
    if (s.memoryBudget < (std::size_t{16} << 20)) return "--memory-budget: at least 16MB (a bare number counts bytes)";
    // Comes before the checks below, because the budgets they look at are by default shares of
    // this one. At the smallest budget of 16MB, a 512th for the room list is 32KB and still
    // passes.
    s.limits.setMemoryBudget(s.memoryBudget);
    // Four messages of the largest size must fit, or a client could be cut off for a queue of very
    // few messages.
    if (s.limits.peerQueueBytes < 4 * s.limits.maxMessageBytes)
        return "--peer-queue-budget: at least 32KB, room for a few messages";
    if (s.limits.roomListBytes < 1024) return "--room-list-budget: at least 1KB";
    // Done before the next test, which asks for more than one thread. On a machine with several
    // cores the default alone makes a public address meaningful.
    if (s.threads == 0) s.threads = usableCores();
    // In both cases clients are sent from one address to another, by the directory or between
    // service threads, so the public address is used.
    if (!s.directory.empty() || s.threads > 1) {
        std::string host, error;
        int redisPort = 0;
        // Only the verdict and the error text are wanted here; host and port are discarded.
        if (!s.directory.empty() && !bm::server::RedisConnection::parseUrl(s.directory, host, redisPort, &error))
            return "--directory: " + error;
        if (s.lobbyOnly && s.directory.empty()) return "--lobby-only: need --directory (a lobby only sends rooms to game servers)";
        if (!s.publicAddress.empty()) {
            // Split at the last colon. There must be something on both sides, and what follows
            // must be digits alone, so "HOST:", ":5055" and "HOST:50a5" are refused. Port 0
            // passes, because main gives it a meaning.
            auto colon = s.publicAddress.rfind(':');
            bool ok = colon != std::string::npos && colon > 0 && colon + 1 < s.publicAddress.size();
            for (std::size_t i = colon + 1; ok && i < s.publicAddress.size(); ++i)
                ok = std::isdigit(static_cast<unsigned char>(s.publicAddress[i]));
            if (!ok) return "--public-address: expected HOST:PORT, got '" + s.publicAddress + "'";
        }
    } else if (s.lobbyOnly || !s.publicAddress.empty()) {
        // One thread without a directory never redirects anybody, so these options would have no
        // effect and are reported instead of ignored.
        return "--lobby-only and --public-address need --directory or more than one of --threads";
    }
    return {};
}

// Parses the command line (and the file it names) into `s`: -1 when the server should start,
// else the exit code, with what to print in `message` (the help, the version or the error).
int parseSettings(int argc, const char* const* argv, Settings& s, std::string& message) {
    // A new parser for each call. The reload calls this again with the same arguments and a new
    // Settings, so an option removed from the file returns to its default.
    CLI::App app{"brakmoor-server: the Brakmoor room service (lobby, rooms, properties, remote calls, object streams) over UDP"};
    describe(app, s);
    // CLI11 reports help and version by throwing, too. Those types and ConfigError derive from
    // ParseError, so their handlers must stand before the general one or it would take them as
    // errors.
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        message = app.help();
        return 0;
    } catch (const CLI::CallForVersion& e) {
        message = e.what();
        message += "\n";
        return 0;
    } catch (const CLI::ConfigError& e) {
        message = std::string("brakmoor-server: the configuration file: ") + e.what() +
                  "\nRun 'brakmoor-server --help' for the options.\n";
        return 2;
    } catch (const CLI::ParseError& e) {
        message = std::string("brakmoor-server: ") + e.what() + "\nRun 'brakmoor-server --help' for the options.\n";
        return 2;
    }
    // The count tells whether a file was really named; without one configFile stays empty.
    if (const CLI::Option* config = app.get_config_ptr(); config && config->count() > 0)
        s.configFile = config->as<std::string>();
    // Runs after the file and the command line have been merged, since these checks compare
    // options with each other.
    if (std::string why = checkSettings(s); !why.empty()) {
        message = "brakmoor-server: " + why + "\nRun 'brakmoor-server --help' for the options.\n";
        return 2;
    }
    return -1;
}

// "info" has no case of its own and falls through to the last value. Other names do not get this
// far, because the option accepts only the four.
bm::LogLevel levelNamed(const std::string& name) {
    return name == "debug"     ? bm::LogLevel::Debug
           : name == "warning" ? bm::LogLevel::Warning
           : name == "error"   ? bm::LogLevel::Error
                               : bm::LogLevel::Info;
}

// The server's log on stderr: "TIME LEVEL text" or {"time":...,"level":...,"message":...}.
class LogOutput {
public:
    // Turns off the log's own echo, which would print lines a second time. The sink holds a
    // pointer to this object, so the object must not move or go away while the log is in use.
    LogOutput(bm::Log& log, bool json) : json_(json) {
        log.setEcho(false);
        log.setSink([this](const bm::LogLine& line) { write(line.level, line.text); });
    }
    // Atomic because main changes the level during a reload while service threads may be logging.
    void setLevel(bm::LogLevel level) { level_ = level; }
    bool json() const { return json_; }

    // Drops lines below the level, then builds the complete line with its line break and hands it
    // over in a single fwrite. stdio locks the stream for one call, so lines written by different
    // threads do not mix.
    void write(bm::LogLevel level, const std::string& text) {
        if (level < level_.load()) return;
        std::string line;
        if (json_) {
            nlohmann::json j{{"time", timestamp()}, {"level", bm::logLevelName(level)}, {"message", text}};
            // Text may contain bytes that are not valid UTF-8, for which dump would throw by
            // default. They are replaced, so a log line cannot bring the server down.
            line = j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        } else {
            line = timestamp() + " " + bm::logLevelName(level) + " " + text;
        }
        line += '\n';
        std::fwrite(line.data(), 1, line.size(), stderr);
        std::fflush(stderr);
    }

private:
    // UTC with milliseconds, as the Z at the end says. strftime knows no fractions, so they are
    // added behind its text: 42 ms become ".042Z".
    static std::string timestamp() {
        auto now = std::chrono::system_clock::now();
        std::time_t t = std::chrono::system_clock::to_time_t(now);
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
        std::tm tm{};
        // The variant with a caller's buffer, because gmtime shares one result between all
        // threads.
        gmtime_r(&t, &tm);
        // 19 characters for date and time, 5 for the fraction and Z, and the final zero make 25.
        char text[32];
        std::size_t n = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &tm);
        std::snprintf(text + n, sizeof text - n, ".%03dZ", static_cast<int>(ms));
        return text;
    }

    bool json_;
    std::atomic<bm::LogLevel> level_{bm::LogLevel::Info};
};

// The address other machines most likely reach this one at: the first IPv4 address of an
// interface that is up and not the loopback, else the loopback.
std::string guessHostAddress() {
    std::string found = "127.0.0.1";
    ifaddrs* list = nullptr;
    // If the interfaces cannot be listed the loopback is returned, which still serves clients on
    // this machine.
    if (getifaddrs(&list) != 0) return found;
    for (ifaddrs* a = list; a; a = a->ifa_next) {
        // An interface can be listed without an address, so the null test must come before the
        // family is read.
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET || !(a->ifa_flags & IFF_UP) || (a->ifa_flags & IFF_LOOPBACK))
            continue;
        char text[INET_ADDRSTRLEN] = {};
        auto* in = reinterpret_cast<sockaddr_in*>(a->ifa_addr);
        if (inet_ntop(AF_INET, &in->sin_addr, text, sizeof text)) {
            found = text;
            // Leaves the loop and not the function, so that the list is freed below on this path
            // as well.
            break;
        }
    }
    freeifaddrs(list);
    return found;
}

}  // namespace

// Parses the settings, starts the service threads and then the HTTP server, and stays in a loop
// that turns signals into actions until one of them ends it. Returns 0 after a normal stop, 1 when
// the server or the metrics port cannot be opened and 2 for unusable settings.
int main(int argc, char** argv) {
    Settings s;
    std::string message;
    // -1 means start; help and version give 0 and go to stdout, errors give 2 and go to stderr.
    if (int code = parseSettings(argc, argv, s, message); code >= 0) {
        (code == 0 ? std::cout : std::cerr) << message;
        return code;
    }

    bm::Log log;
    // The log and its output are declared before the server and therefore destroyed after it, so
    // the service threads can log until they end.
    LogOutput output(log, s.logFormat == "json");
    output.setLevel(levelNamed(s.logLevel));
    // The lines scripts wait for: plain on stdout, or log lines in JSON.
    auto announce = [&](const std::string& text) {
        // In JSON mode these lines go through the log and obey its level. As plain text they are
        // flushed at once, because a script reading a pipe would otherwise wait for the buffer to
        // fill.
        if (output.json())
            output.write(bm::LogLevel::Info, text);
        else
            std::cout << text << std::endl;
    };

    bm::server::EmbeddedServerOptions options;
    options.bindAddress = s.bind;
    options.port = static_cast<std::uint16_t>(s.port);
    options.maxPeers = static_cast<std::size_t>(s.maxPeers);
    options.limits = s.limits;
    options.turnSeconds = s.turnMs / 1000.0;
    options.flushSeconds = s.flushMs / 1000.0;
    // Without a URL the directory's other settings are left at their own defaults.
    if (!s.directory.empty()) {
        options.directory.url = s.directory;
        options.directory.keyPrefix = s.directoryPrefix;
        options.directory.ttlSeconds = s.directoryTtl;
        options.directory.hostsRooms = !s.lobbyOnly;
    }
    // A wildcard bind address is no place a client could connect to, so the guessed address of
    // this machine takes its part. A specific bind address is used as it is.
    if (!s.directory.empty() || s.threads > 1) {
        // A port of 0 in the public address stands for the port the server ends up listening on.
        options.directory.publicAddress = !s.publicAddress.empty()
                                              ? s.publicAddress
                                              : (s.bind == "0.0.0.0" ? guessHostAddress() : s.bind) + ":" + std::to_string(s.port);
    }
    // Declared before the server, so that they outlive it: its stop closes the rooms' files.
    std::unique_ptr<bm::demo::DemoWriter> demoWriter;
    // One recorder per service thread, all writing through the one writer.
    std::vector<std::unique_ptr<bm::demo::DemoRecorder>> recorders;
    if (!s.record.empty()) {
        bm::demo::RecorderOptions ro;
        ro.directory = s.record;
        ro.allRooms = s.recordRooms == "all";
        ro.maxFileBytes = s.recordMaxBytes;
        ro.maxFileSeconds = s.recordMaxSeconds;
        ro.keyframeSeconds = s.recordKeyframeSeconds;
        // Makes a recorder for the room server it is given. ro is captured by value because it
        // ends with this block, while the writer and the recorders are captured by reference and
        // live as long as main. The recorders are held by pointer, so the address returned here
        // stays valid when the vector grows.
        options.observe = [&, ro](bm::server::RoomServer& room) -> bm::server::RoomObserver* {
            // Made on the first call, since it needs the metrics of a room server and none exists
            // earlier. Later recorders share it.
            if (!demoWriter) demoWriter = std::make_unique<bm::demo::DemoWriter>(s.recordQueue, &room.metrics(), &log);
            recorders.push_back(std::make_unique<bm::demo::DemoRecorder>(*demoWriter, ro, &room.metrics(), &log));
            return recorders.back().get();
        };
    }
    std::string error;
    auto server = bm::server::ServiceThreads::startEnet(options, s.threads, &error, &log);
    // The reason is in error. Nothing else has been started yet, so there is nothing to stop.
    if (!server) {
        std::cerr << "brakmoor-server: " << error << '\n';
        return 1;
    }
    // Asks the server for the port, because with --port 0 the number is known only after the
    // start.
    announce("brakmoor-server listening on udp " + s.bind + ":" + std::to_string(server->port()));
    // The list is filled by the observe callback, so it shows that recorders were really made.
    if (!recorders.empty()) announce("recording " + s.recordRooms + " rooms into " + s.record);
    if (server->size() > 1) {
        std::string ports;
        for (std::size_t i = 0; i < server->size(); ++i) ports += (i ? " " : "") + std::to_string(server->thread(i).port());
        announce(std::to_string(server->size()) + " service threads on udp ports " + ports);
    }
    for (std::size_t i = 0; i < server->size(); ++i)
        if (auto* d = server->thread(i).directory())
            announce("room directory " + d->options().url + " as server " + d->serverId() + " at " + d->address() +
                     (s.lobbyOnly ? " (lobby only)" : ""));

    httplib::Server http;
    std::thread httpThread;
    if (s.metricsPort != 0) {
        // The handlers run on threads of the HTTP server and use the server through a reference.
        // main therefore ends the HTTP thread before it returns and the server is destroyed.
        http.Get("/metrics", [&](const httplib::Request&, httplib::Response& res) {
            res.set_content(server->prometheus(), "text/plain; version=0.0.4");
        });
        http.Get("/healthz", [&](const httplib::Request&, httplib::Response& res) {
            // Looks only at whether the server runs. Draining or a lost directory shows in
            // /readyz, so a monitor can stop sending new players without taking the process for
            // dead.
            bool alive = server->running();
            res.status = alive ? 200 : 503;
            res.set_content(alive ? "ok\n" : "stopped\n", "text/plain");
        });
        // Ready: running, not draining, and with a room directory, reaching it (a create needs it).
        http.Get("/readyz", [&](const httplib::Request&, httplib::Response& res) {
            // The first reason that applies is reported, and a null pointer means ready. A server
            // without a directory skips the last test.
            const char* why = !server->running()                                               ? "stopped\n"
                              : server->draining()                                             ? "draining\n"
                              : server->directoryConfigured() && !server->directoryAvailable() ? "room directory unavailable\n"
                                                                                               : nullptr;
            res.status = why ? 503 : 200;
            res.set_content(why ? why : "ready\n", "text/plain");
        });
        // Binding is separate from listening so that a port already in use is found here, on the
        // main thread, where it can still end the program with an error. The service threads are
        // running by now and must be stopped first.
        if (!http.bind_to_port(s.metricsBind, s.metricsPort)) {
            std::cerr << "brakmoor-server: cannot listen for metrics on " << s.metricsBind << ':' << s.metricsPort << '\n';
            server->stop();
            return 1;
        }
        // listen_after_bind() blocks until http.stop() is called, so it needs a thread of its own.
        httpThread = std::thread([&] { http.listen_after_bind(); });
        announce("metrics on http://" + s.metricsBind + ":" + std::to_string(s.metricsPort) + "/metrics");
    }

    // Installed once everything has started. Until then a signal has its default effect, which
    // normally ends the process.
    std::signal(SIGINT, onInterrupt);
    std::signal(SIGTERM, onTerminate);
    std::signal(SIGHUP, onReload);
    std::signal(SIGUSR1, onStats);
    using clock = std::chrono::steady_clock;
    // The cast turns fractional seconds into the clock's whole ticks. With an interval of 0 the
    // value is not used, because the loop tests statsInterval first.
    const auto statsEvery = std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(s.statsInterval));
    auto nextStats = clock::now() + statsEvery;
    // Empty until the first SIGTERM. Having a value also marks that draining has begun, which
    // keeps the loop from starting it again.
    std::optional<clock::time_point> drainEnds;
    while (!g_stopNow) {
        // The flags are looked at about 20 times a second, so a signal can take some 50 ms to show
        // its effect.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        bool periodic = s.stats && s.statsInterval > 0 && clock::now() >= nextStats;
        // exchange() reads and clears the flag in one step, so a request arriving while the
        // metrics are printed is kept for the next pass.
        if (s.stats && (g_printStats.exchange(false) || periodic)) {
            std::cout << server->prometheus() << std::flush;
            // Counted from this print, so one asked for by SIGUSR1 also puts off the next periodic
            // one.
            nextStats = clock::now() + statsEvery;
        }
        if (g_reload.exchange(false)) {
            Settings fresh;
            // Parses into a separate object, so a mistake in the edited file leaves the running
            // settings untouched. A result of 0 or more means there is nothing to apply.
            if (parseSettings(argc, argv, fresh, message) >= 0) {
                // Only the first line of the message; the second is the hint at --help, which is
                // of no use in a log.
                log.error("reload failed, the old settings stay: " + message.substr(0, message.find('\n')));
            } else {
                // Limits and log level are the only parts of the new settings that are taken over.
                // A changed port or thread count waits for the next start.
                server->setLimits(fresh.limits);
                output.setLevel(levelNamed(fresh.logLevel));
                log.info("reloaded the limits and the log level" +
                         (fresh.configFile.empty() ? std::string() : " from " + fresh.configFile));
            }
        }
        int terms = g_terms.load();
        // Tested before the drain logic, so a second SIGTERM ends a drain in progress and also one
        // that would only begin in this pass.
        if (terms > 1) {
            log.warning("second SIGTERM: stopping now");
            break;
        }
        if (terms == 1 && !drainEnds) {
            // With no rooms open there is nobody to wait for, and a timeout of 0 asks for an
            // immediate stop.
            if (s.drainTimeout <= 0 || server->rooms() == 0) {
                log.info("SIGTERM: stopping");
                break;
            }
            server->drain();
            drainEnds = clock::now() + std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(s.drainTimeout));
            log.info("SIGTERM: draining for at most " + std::to_string(static_cast<long>(s.drainTimeout)) +
                     " s: no new rooms, " + std::to_string(server->rooms()) + " rooms play on");
        }
        if (drainEnds) {
            // Checked before the timeout, so a server that empties in the last moment is reported
            // as drained.
            if (server->rooms() == 0) {
                log.info("drained: every room is empty; stopping");
                break;
            }
            if (clock::now() >= *drainEnds) {
                log.warning("drain timeout: " + std::to_string(server->rooms()) +
                            " rooms still open; telling their players the server stops");
                break;
            }
        }
    }
    // The HTTP server is still up while this runs, so /healthz and /readyz can answer "stopped"
    // during the shutdown instead of refusing the connection.
    server->stop();
    if (s.metricsPort != 0) {
        http.stop();
        // A std::thread that is destroyed while joinable ends the program, so it must be joined
        // here. The condition is the same as the one under which it was started.
        httpThread.join();
    }
    // Printed after the stop, so the figures include what happened during it.
    if (s.stats) std::cout << server->prometheus() << std::flush;
    return 0;
}
