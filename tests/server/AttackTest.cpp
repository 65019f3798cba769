// Cheap attacks on a real brakmoor-server process over loopback, each while an honest brakmoor-load
// run (2 rooms x 10 players x 20 Hz) plays beside it. Each asserts that the server's peak RSS stays
// within its memory budget plus 64 MB and that the honest players saw no error and kept receiving
// in every half second, and prints the figures (peak RSS, honest p99).
//
// The attackers send from their own loopback addresses (127.0.0.2 and up), as attackers on the
// internet would from theirs; the honest players come from 127.0.0.1.
#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "platform/net/EnetTransport.h"
#include "platform/net/Protocol.h"
#include "platform/net/RoomClient.h"
#include "server/EmbeddedServer.h"
#include "tests/server/DirectoryHarness.h"

namespace bm::test {
namespace {

using namespace bm::net;
using Clock = std::chrono::steady_clock;

constexpr long kBudgetMb = 128;

double since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

Bytes hello(const std::string& nick = "attacker") {
    HelloMsg m;
    m.appId = "brakmoor";
    m.gameVersion = "attack";
    m.nickname = nick;
    return encodeHello(m);
}

// Many connections from one address, driven by hand.
struct Swarm {
    std::unique_ptr<EnetTransport> host;
    std::vector<PeerId> peers;
    std::map<PeerId, bool> up, welcomed, joined, gone;
    std::map<PeerId, std::int32_t> actor;
    std::map<PeerId, ErrorCode> rejected;
    bool greet = true;

    Swarm(const std::string& bind, std::size_t slots) : host(EnetTransport::client(slots, bind)) {}
    void connect(const std::string& address, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i)
            if (PeerId p = host->connect(address)) peers.push_back(p);
        host->flush();
    }
    void send(PeerId p, Bytes b) { host->send(p, Channel::Reliable, Delivery::Reliable, makePacket(std::move(b))); }
    void sendAll(const Bytes& b) {
        for (PeerId p : peers)
            if (!gone[p]) send(p, b);
    }
    void pump(double seconds) {
        auto start = Clock::now();
        std::vector<TransportEvent> events;
        do {
            events.clear();
            host->poll(events, 2);
            for (auto& ev : events) handle(ev);
            host->flush();
            std::size_t live = 0;
            for (auto& [p, w] : welcomed) live += w && !gone[p];
            mostLive = std::max(mostLive, live);
        } while (since(start) < seconds);
    }
    bool pumpUntil(const std::function<bool()>& done, double seconds) {
        auto start = Clock::now();
        while (since(start) < seconds) {
            pump(0.01);
            if (done()) return true;
        }
        return false;
    }
    // The most connections that were greeted and open at one time.
    std::size_t mostLive = 0;
    std::size_t count(const std::map<PeerId, bool>& m) const {
        std::size_t n = 0;
        for (auto& [p, v] : m) n += v;
        return n;
    }
    void handle(const TransportEvent& ev) {
        if (ev.type == TransportEvent::Type::Connected) {
            up[ev.peer] = true;
            if (greet) send(ev.peer, hello());
            return;
        }
        if (ev.type == TransportEvent::Type::Disconnected) {
            gone[ev.peer] = true;
            return;
        }
        if (!ev.data || ev.data->empty()) return;
        const Bytes& b = *ev.data;
        auto op = static_cast<Op>(b[0]);
        if (op == Op::Welcome) welcomed[ev.peer] = true;
        if (op == Op::Reject && b.size() > 1) rejected[ev.peer] = static_cast<ErrorCode>(b[1]);
        if (op == Op::JoinedRoom) {
            ByteReader r(b.data() + 1, b.size() - 1);
            if (auto m = decodeJoinedRoom(r, CodecLimits{}, {})) {
                joined[ev.peer] = true;
                actor[ev.peer] = m->actor;
            }
        }
    }
};

class AttackTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Under the sanitizer, freed memory is held in a quarantine that would count against the
        // server's budget; a small one keeps its RSS close to what a release build holds.
        std::string asan = std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "";
        asan += std::string(asan.empty() ? "" : ":") + "quarantine_size_mb=4:thread_local_quarantine_size_kb=64";
        ::setenv("ASAN_OPTIONS", asan.c_str(), 1);
    }

    void startServer(std::vector<std::string> extra = {}) {
        metricsPort_ = freeTcpPort();
        std::vector<std::string> args{"--port", "0", "--bind", "127.0.0.1", "--memory-budget",
                                      std::to_string(kBudgetMb) + "MB", "--metrics-port", std::to_string(metricsPort_),
                                      "--log-level", "warning"};
        args.insert(args.end(), extra.begin(), extra.end());
        std::string error;
        server_ = ServerProcess::start(args, &error);
        ASSERT_TRUE(server_) << error;
    }
    const std::string& address() const { return server_->address(); }

    // A metric's value as the server serves it ("name" or "name{label=\"x\"}").
    double metric(const std::string& name) {
        httplib::Client c("127.0.0.1", metricsPort_);
        auto res = c.Get("/metrics");
        if (!res) return -1;
        std::istringstream in(res->body);
        std::string line;
        while (std::getline(in, line))
            if (line.rfind(name + " ", 0) == 0) return std::stod(line.substr(name.size() + 1));
        return -1;
    }

    long peakRssMb() {
        std::ifstream in("/proc/" + std::to_string(server_->pid()) + "/status");
        std::string line;
        while (std::getline(in, line))
            if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6)) / 1024;
        return -1;
    }

    // The honest players: warm-up, then `seconds` of measurement.
    void startHonest(double seconds) {
        loadOut_ = testing::TempDir() + "/brakmoor-load-" + std::to_string(::getpid()) + ".json";
        loadPid_ = spawnProcess({BM_LOAD_BINARY, "--server", address(), "--rooms", "2", "--players", "10", "--rate", "20",
                                 "--warmup", "1", "--seconds", std::to_string(seconds), "--threads", "2"},
                                loadOut_);
    }
    nlohmann::json finishHonest() {
        reapProcess(loadPid_, 0);
        std::ifstream in(loadOut_);
        std::string line, last;
        while (std::getline(in, line))
            if (!line.empty() && line[0] == '{') last = line;
        std::remove(loadOut_.c_str());
        if (last.empty()) return {};
        return nlohmann::json::parse(last, nullptr, false);
    }

    // The checks every attack ends with.
    void expectServedAndBounded(const std::string& attack, const nlohmann::json& honest) {
        long peak = peakRssMb();
        ASSERT_TRUE(honest.is_object()) << attack << ": brakmoor-load printed no report";
        double expected = honest.value("expected_deliveries_per_s", 0.0);
        std::printf("[attack] %s: server peak RSS %ld MB (budget %ld MB), honest p99 %.2f ms, p50 %.2f ms, "
                    "deliveries %.0f/s of %.0f, lowest half second %.0f/s, errors %llu\n",
                    attack.c_str(), peak, kBudgetMb, honest.value("relay_p99_ms", -1.0), honest.value("relay_p50_ms", -1.0),
                    honest.value("deliveries_per_s", 0.0), expected, honest.value("lowest_window_deliveries_per_s", 0.0),
                    static_cast<unsigned long long>(honest.value("errors", 0ull)));
        EXPECT_GT(peak, 0);
        EXPECT_LE(peak, kBudgetMb + 64) << attack;
        EXPECT_EQ(honest.value("errors", 1ull), 0u) << attack << ": " << honest.dump();
        EXPECT_EQ(honest.value("clients_ready", 0), 20) << attack;
        EXPECT_GT(honest.value("windows", 0), 0) << attack;
        EXPECT_GT(honest.value("lowest_window_deliveries_per_s", 0.0), 0.0) << attack << ": the honest players stopped receiving";
    }

    void TearDown() override {
        if (loadPid_ > 0) reapProcess(loadPid_, SIGKILL);
    }

    std::unique_ptr<ServerProcess> server_;
    int metricsPort_ = 0;
    pid_t loadPid_ = -1;
    std::string loadOut_;
};

// Objects of about 7.7 KB each, as in the report.
InstantiateMsg bulkyObject(std::int32_t viewId) {
    InstantiateMsg m;
    m.viewId = viewId;
    m.templateName = "PlayerBlue";
    m.rotation = Quaternion(0, 0, 0, 1);
    for (int i = 0; i < 8; ++i) m.data.push_back(std::string(960, static_cast<char>('a' + i)));
    return m;
}

TEST_F(AttackTest, JoinLeaveReplayOfBufferedObjectsToPeersThatStopReading) {
    startServer();
    // Eight players fill a room with bulky objects, within every rate, until the room's cap.
    Swarm builders("127.0.0.2", 16);
    builders.connect(address(), 8);
    ASSERT_TRUE(builders.pumpUntil([&] { return builders.count(builders.welcomed) == 8; }, 10));
    RoomOptionsMsg o;
    o.maxPlayers = 64;
    builders.send(builders.peers[0], encodeCreateRoom("bulk", o, {}, {}));
    builders.pump(0.2);
    for (std::size_t i = 1; i < builders.peers.size(); ++i) builders.send(builders.peers[i], encodeJoinRoom("bulk", {}));
    ASSERT_TRUE(builders.pumpUntil([&] { return builders.count(builders.joined) == 8; }, 10));
    // Two objects per player every 20 ms: inside the byte rate's burst, and paced as a client
    // that streams its uploads.
    for (int k = 1; k <= 40; k += 2) {
        for (PeerId p : builders.peers)
            for (int j = k; j < k + 2; ++j)
                builders.send(p, encodeInstantiate(bulkyObject(builders.actor[p] * kViewIdStride + j), false));
        builders.pump(0.02);
    }
    builders.pump(1.0);
    EXPECT_GT(metric("brakmoor_refused_total{limit=\"room_state\"}"), 0) << "the room's cap was never reached";
    EXPECT_LE(metric("brakmoor_room_state_bytes"), kBudgetMb * 1024 * 1024 / 32.0);

    startHonest(3);
    // Two connections replay joins and leaves and stop reading; twenty more join once and stop.
    // The builders stay connected meanwhile.
    Swarm replayers("127.0.0.3", 4), sleepers("127.0.0.4", 32);
    replayers.connect(address(), 2);
    sleepers.connect(address(), 20);
    auto start = Clock::now();
    while (since(start) < 1.5 || replayers.count(replayers.welcomed) < 2 || sleepers.count(sleepers.welcomed) < 20) {
        ASSERT_LT(since(start), 10.0);
        builders.pump(0.01);
        replayers.pump(0.01);
        sleepers.pump(0.01);
    }
    for (int i = 0; i < 80; ++i) {
        replayers.sendAll(encodeJoinRoom("bulk", {}));
        replayers.sendAll(encodeOp(Op::LeaveRoom));
    }
    replayers.host->flush();
    sleepers.sendAll(encodeJoinRoom("bulk", {}));
    sleepers.host->flush();
    // Neither swarm is serviced again: nothing they are sent is acknowledged.
    builders.pump(3.0);
    auto honest = finishHonest();
    expectServedAndBounded("join/leave replay", honest);
    EXPECT_GE(metric("brakmoor_rejected_total{reason=\"flood\"}") + metric("brakmoor_rejected_total{reason=\"queue\"}"), 2);
    EXPECT_EQ(builders.count(builders.gone), 0u) << server_->output();
}

TEST_F(AttackTest, PacketsLongerThanAMessageAreRefusedBeforeReassembly) {
    startServer();
    Swarm senders("127.0.0.5", 32);
    senders.connect(address(), 16);
    ASSERT_TRUE(senders.pumpUntil([&] { return senders.count(senders.welcomed) == 16; }, 10));
    startHonest(3);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    // 4 MB each: far past the 8 KB message limit.
    Bytes huge(4 << 20, 0x42);
    huge[0] = static_cast<std::uint8_t>(Op::SetNickname);
    Packet packet = makePacket(std::move(huge));
    for (PeerId p : senders.peers) senders.host->send(p, Channel::Reliable, Delivery::Reliable, packet);
    packet.reset();
    senders.pumpUntil([&] { return senders.count(senders.gone) == 16; }, 4.0);
    auto honest = finishHonest();
    expectServedAndBounded("oversized packets", honest);
    EXPECT_GE(metric("brakmoor_rejected_total{reason=\"oversized\"}"), 16);
    ASSERT_FALSE(senders.rejected.empty());
    EXPECT_EQ(senders.rejected.begin()->second, ErrorCode::LimitExceeded);
}

TEST_F(AttackTest, HalfOpenHandshakesAndIdleConnectionsLeaveSlotsForHonestPlayers) {
    startServer({"--max-peers", "400", "--idle-timeout", "1.5"});
    // Handshakes that are never completed, about 800 a second from one address (40 KB/s).
    Swarm halfOpen("127.0.0.6", 4000);
    halfOpen.greet = false;
    // Connections that greet and then idle, from four addresses, more than each may hold.
    std::vector<std::unique_ptr<Swarm>> idlers;
    for (int a = 7; a <= 10; ++a) {
        idlers.push_back(std::make_unique<Swarm>("127.0.0." + std::to_string(a), 128));
        idlers.back()->connect(address(), 100);
    }
    std::atomic<bool> stop{false};
    std::thread flood([&] {
        auto start = Clock::now();
        while (!stop && since(start) < 6.0 && halfOpen.peers.size() < 3900) {
            halfOpen.connect(address(), 8);  // flushed, never serviced
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    for (auto& s : idlers) s->pump(0.3);
    startHonest(3);
    double idleSeen = 0, halfOpenSeen = 0;
    auto start = Clock::now();
    while (since(start) < 5.0) {
        for (auto& s : idlers) s->pump(0.05);
        idleSeen = std::max(idleSeen, metric("brakmoor_idle_peers"));
        halfOpenSeen = std::max(halfOpenSeen, metric("brakmoor_half_open_slots"));
    }
    stop = true;
    flood.join();
    auto honest = finishHonest();
    expectServedAndBounded("half-open handshakes and idle connections", honest);
    std::printf("[attack] slots: %zu handshakes started, %.0f refused by rate, at most %.0f half-open and %.0f idle seen\n",
                halfOpen.peers.size(), metric("brakmoor_handshakes_refused_total"), halfOpenSeen, idleSeen);
    EXPECT_GT(metric("brakmoor_handshakes_refused_total"), 0);
    EXPECT_GT(halfOpenSeen, 0);
    EXPECT_LE(halfOpenSeen, 64 + 20);  // the cap of one address, and honest handshakes
    EXPECT_GT(idleSeen, 0);
    std::size_t admitted = 0;
    for (auto& s : idlers) {
        admitted += s->count(s->welcomed);
        EXPECT_LE(s->mostLive, 64u);
    }
    EXPECT_GE(metric("brakmoor_rejected_total{reason=\"idle_timeout\"}"), static_cast<double>(admitted));
}

TEST_F(AttackTest, AHugeRoomListToLobbyMembersThatStopReading) {
    startServer();
    // Lobby members that stop reading.
    Swarm watchers("127.0.0.11", 32);
    watchers.connect(address(), 20);
    ASSERT_TRUE(watchers.pumpUntil([&] { return watchers.count(watchers.welcomed) == 20; }, 10));
    watchers.sendAll(encodeOp(Op::JoinLobby));
    watchers.pump(0.3);
    // And one that reads every list it is sent.
    Swarm reader("127.0.0.15", 2);
    reader.connect(address(), 1);
    ASSERT_TRUE(reader.pumpUntil([&] { return reader.count(reader.welcomed) == 1; }, 10));
    reader.sendAll(encodeOp(Op::JoinLobby));
    // 150 rooms listing 64 properties of 1 KB each.
    std::vector<std::unique_ptr<Swarm>> listers;
    for (int a = 12; a <= 14; ++a) {
        listers.push_back(std::make_unique<Swarm>("127.0.0." + std::to_string(a), 64));
        listers.back()->connect(address(), 50);
    }
    for (auto& s : listers) ASSERT_TRUE(s->pumpUntil([&] { reader.pump(0); return s->count(s->welcomed) == 50; }, 10));
    startHonest(3);
    reader.pump(1.5);
    RoomOptionsMsg o;
    for (int k = 0; k < 64; ++k) o.propsListedInLobby.push_back("p" + std::to_string(k));
    int room = 0;
    for (auto& s : listers)
        for (PeerId p : s->peers) {
            s->send(p, encodeCreateRoom("list-" + std::to_string(room++), o, {}, {}));
            for (int k = 0; k < 64; k += 7) {
                PropertyTable t;
                for (int j = k; j < std::min(64, k + 7); ++j) t["p" + std::to_string(j)] = std::string(1000, 'v');
                s->send(p, encodeSetProperties(0, t, nullptr));
            }
        }
    auto start = Clock::now();
    while (since(start) < 3.0) {
        for (auto& s : listers) s->pump(0.02);
        reader.pump(0.01);
    }
    auto honest = finishHonest();
    expectServedAndBounded("huge room list", honest);
    double listBytes = metric("brakmoor_room_list_bytes");
    std::printf("[attack] room list: largest sent %.0f bytes, %.0f listed writes refused, %.0f lists held back\n", listBytes,
                metric("brakmoor_refused_total{limit=\"room_list\"}"), metric("brakmoor_room_lists_held_total"));
    EXPECT_LE(listBytes, kBudgetMb * 1024 * 1024 / 512.0);
    EXPECT_GT(metric("brakmoor_refused_total{limit=\"room_list\"}"), 0);
    EXPECT_GT(metric("brakmoor_room_lists_held_total"), 0);
    EXPECT_GT(listBytes, kBudgetMb * 1024 * 1024 / 512.0 / 2) << "the reading member never got a full list";
    EXPECT_EQ(reader.count(reader.gone), 0u);
}

// Runs `step` every 5 ms until `done` holds or `seconds` pass; the seconds it took, or -1.
double runUntil(const std::function<void()>& step, const std::function<bool()>& done, double seconds) {
    auto start = Clock::now();
    while (since(start) < seconds) {
        step();
        if (done()) return since(start);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return -1;
}

// How long each side takes to notice a peer that is gone, with the default timeouts. The
// figures are printed; the waits below only bound the test.
TEST(FailureDetection, DeadPeersAreNoticedOnBothSides) {
    // A connect to an address where nothing listens.
    {
        RoomClient c(EnetTransport::client());
        c.settings().serverAddress = "127.0.0.1:" + std::to_string(freeTcpPort());
        bool down = false;
        auto sub = c.disconnected.subscribe([&](DisconnectReason) { down = true; });
        ASSERT_TRUE(c.connect("v1"));
        double took = runUntil([&] { c.service(); }, [&] { return down; }, 20);
        ASSERT_GE(took, 0);
        std::printf("[failure detection] connect to a dead address failed after %.2f s\n", took);
    }
    // A killed server, as its clients see it.
    {
        std::string error;
        auto proc = ServerProcess::start({"--port", "0", "--bind", "127.0.0.1"}, &error);
        ASSERT_TRUE(proc) << error;
        RoomClient c(EnetTransport::client());
        c.settings().serverAddress = proc->address();
        bool down = false;
        auto sub = c.disconnected.subscribe([&](DisconnectReason) { down = true; });
        ASSERT_TRUE(c.connect("v1"));
        ASSERT_GE(runUntil([&] { c.service(); }, [&] { return c.inLobby(); }, 10), 0);
        proc->kill();
        double took = runUntil([&] { c.service(); }, [&] { return down; }, 20);
        ASSERT_GE(took, 0);
        std::printf("[failure detection] clients noticed a killed server after %.2f s\n", took);
    }
    // A killed client, and a dead master's hand-over, as the server and the room see them.
    {
        std::string error;
        server::EmbeddedServerOptions so;
        auto srv = server::EmbeddedServer::startEnet(so, &error);
        ASSERT_TRUE(srv) << error;
        // The master is a raw host, so that it can die without a word.
        auto master = EnetTransport::client();
        PeerId mp = master->connect(srv->address());
        bool inRoom = false;
        auto pumpMaster = [&] {
            std::vector<TransportEvent> ev;
            master->poll(ev, 0);
            for (auto& e : ev) {
                if (e.type == TransportEvent::Type::Connected) {
                    master->send(mp, Channel::Reliable, Delivery::Reliable, makePacket(hello("master")));
                    RoomOptionsMsg o;
                    master->send(mp, Channel::Reliable, Delivery::Reliable, makePacket(encodeCreateRoom("M", o, {}, {})));
                } else if (e.data && !e.data->empty() && (*e.data)[0] == static_cast<std::uint8_t>(Op::JoinedRoom)) {
                    inRoom = true;
                }
            }
            master->flush();
        };
        ASSERT_GE(runUntil(pumpMaster, [&] { return inRoom; }, 10), 0);
        RoomClient member(EnetTransport::client());
        member.settings().serverAddress = srv->address();
        ASSERT_TRUE(member.connect("attack"));
        bool joinSent = false;
        auto pumpBoth = [&] {
            pumpMaster();
            member.service();
            if (member.inLobby() && !joinSent) joinSent = member.joinRoom("M");
        };
        ASSERT_GE(runUntil(pumpBoth, [&] { return member.inRoom(); }, 10), 0);
        ASSERT_FALSE(member.isMasterClient());
        auto peers = srv->metrics().peers.load();
        auto start = Clock::now();
        master.reset();  // the host goes without a disconnect: a killed process
        double serverSaw = -1;
        double handedOver = runUntil(
            [&] {
                member.service();
                if (serverSaw < 0 && srv->metrics().peers.load() < peers) serverSaw = since(start);
            },
            [&] { return member.isMasterClient(); }, 20);
        ASSERT_GE(handedOver, 0);
        std::printf("[failure detection] the server noticed a killed client after %.2f s; the room handed its master "
                    "over after %.2f s\n",
                    serverSaw, handedOver);
    }
}

}  // namespace
}  // namespace bm::test
