// brakmoor-server --record as an operator runs it: rooms played over ENet on loopback end up in
// demo files, the metrics count what was written, and bad options are refused.
#include <gtest/gtest.h>
#include <httplib.h>

#include <csignal>
#include <filesystem>

#include "demo/DemoFile.h"
#include "tests/server/DirectoryHarness.h"

namespace bm::test {
namespace {

namespace fs = std::filesystem;

// Sorted because directory_iterator gives no set order. Throws if dir does not exist.
std::vector<fs::path> demoFiles(const fs::path& dir) {
    std::vector<fs::path> out;
    for (auto& e : fs::directory_iterator(dir))
        if (e.path().extension() == ".bmdemo") out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
}

// Returns the first demo of that room that has its end record, or nothing. A file that cannot be
// read yet or is still being written is passed over, so callers can poll this while the server
// runs. Each call reads the files again.
std::optional<demo::Demo> endedDemo(const fs::path& dir, const std::string& room) {
    for (const fs::path& f : demoFiles(dir)) {
        auto d = demo::readDemoFile(f, nullptr);
        if (d && d->ended && d->header.roomName == room) return d;
    }
    return std::nullopt;
}

TEST(ServerRecording, RoomsPlayedOverEnetAreRecordedAndCounted) {
    const fs::path dir = fs::path(testing::TempDir()) / ("bm-server-record-" + std::to_string(::getpid()));
    // Clears what an earlier run with the same process id may have left. The directory must exist
    // before the server starts, as a missing one is refused.
    fs::remove_all(dir);
    fs::create_directories(dir);
    // The metrics port is picked here because the test has to know it for its HTTP request. The
    // game port is 0, and the clients take the real one from server->address().
    const int metricsPort = freeTcpPort();
    std::string error;
    auto server = ServerProcess::start({"--port", "0", "--bind", "127.0.0.1", "--record", dir.string(), "--metrics-port",
                                        std::to_string(metricsPort), "--log-level", "warning"},
                                       &error);
    ASSERT_TRUE(server) << error;
    EXPECT_NE(server->output().find("recording all rooms into " + dir.string()), std::string::npos) << server->output();
    DirectoryHarness h("redis://unused");
    auto& a = h.addClient("Alice", server->address());
    auto& b = h.addClient("Bob", server->address());
    ASSERT_TRUE(h.connectToLobby(a));
    ASSERT_TRUE(h.connectToLobby(b));
    a.createRoom("Arena", {});
    ASSERT_TRUE(h.pumpUntil([&] { return a.inRoom(); }));
    b.joinRoom("Arena");
    ASSERT_TRUE(h.pumpUntil([&] { return b.inRoom(); }));
    a.setRoomProperties({{"MapName", std::string("Harbour")}});
    h.pumpFor(0.2);
    b.leaveRoom();
    a.leaveRoom();
    std::optional<demo::Demo> arena;
    // Keeps pumping while it polls, since the leaves still have to reach the server before the
    // room closes and its file ends.
    ASSERT_TRUE(h.pumpUntil([&] { return (arena = endedDemo(dir, "Arena")).has_value(); }, 10.0)) << server->output();
    EXPECT_EQ(arena->damage, "");
    EXPECT_EQ(arena->records.back().endReason, "the room closed");
    std::size_t joins = 0, writes = 0;
    for (auto& r : arena->records) {
        if (r.kind != demo::RecordKind::Message) continue;
        // The first byte of a message is its op.
        auto op = static_cast<net::Op>((*r.messages.front())[0]);
        joins += op == net::Op::PlayerJoined;
        writes += op == net::Op::PropertiesChanged;
    }
    // Bob's join only: Alice created the room, so she is in the opening keyframe, which the loop
    // skips.
    EXPECT_EQ(joins, 1u);
    EXPECT_EQ(writes, 1u);

    // A room still open when the server stops is closed as such.
    a.createRoom("Open", {});
    ASSERT_TRUE(h.pumpUntil([&] { return a.inRoom(); }));
    h.pumpFor(0.2);
    httplib::Client http("127.0.0.1", metricsPort);
    auto res = http.Get("/metrics");
    ASSERT_TRUE(res);
    // "Arena" and "Open": a file counts from when it is opened, not when it ends.
    EXPECT_NE(res->body.find("brakmoor_recorded_files_total 2"), std::string::npos) << res->body;
    EXPECT_NE(res->body.find("brakmoor_recording_gaps_total 0"), std::string::npos);
    EXPECT_EQ(res->body.find("brakmoor_recorded_bytes_total 0"), std::string::npos);
    pid_t pid = server->pid();
    ::kill(pid, SIGINT);
    // The server must write the end record on its way out, so the ended file shows that SIGINT was
    // handled in order.
    ASSERT_TRUE(h.pumpUntil([&] { return endedDemo(dir, "Open").has_value(); }, 10.0));
    EXPECT_EQ(endedDemo(dir, "Open")->records.back().endReason, "the server stopped");
    server.reset();
    fs::remove_all(dir);
}

TEST(ServerRecording, ABadRecordingOptionIsRefused) {
    // Each set breaks one thing: a missing directory, an unknown room choice, a zero interval, a
    // size with a unit. The first spells out its type so the type of the list can be deduced.
    for (std::vector<std::string> args : {std::vector<std::string>{"--record", "/nonexistent/brakmoor-demos"},
                                          {"--record", "/tmp", "--record-rooms", "some"},
                                          {"--record", "/tmp", "--record-keyframe-seconds", "0"},
                                          {"--record", "/tmp", "--record-max-bytes", "2GB"}}) {
        // The program path goes in front, so args[1] and args[2] in the failure message are
        // "--record" and its directory.
        args.insert(args.begin(), BM_SERVER_BINARY);
        const std::string out = testing::TempDir() + "/bm-record-bad.txt";
        pid_t pid = spawnProcess(args, out);
        EXPECT_EQ(reapProcess(pid, 0), 2) << args[1] << " " << args[2];
    }
}

}  // namespace
}  // namespace bm::test
