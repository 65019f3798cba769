// A recorded room served back to a room client by DemoReplay: the join, the recorded traffic at
// its times, pause, speed and seek, and a viewer that no one hears.
#include <gtest/gtest.h>

#include <optional>

#include "demo/DemoReplay.h"
#include "tests/demo/RecordedRoom.h"

namespace bm::test {
namespace {

// Alice opens "Arena" (MapName Harbour), makes an object and streams x = 0, 1, ... every 0.05 s
// for 3 s; Bob is in the room from 0.5 s to 2.5 s; Alice calls "Hello" on All at 1 s and Bob
// calls "ToMaster" on the master at 1.5 s. Keyframes every 0.5 s.
struct Arena {
    demo::Demo demo;
    std::vector<double> sentAt;  // server time of each x's update, from the recording's start
    double bobLeft = 0;
    // The x the viewer has last been sent at `position`.
    int xAt(double position) const {
        int x = -1;
        for (std::size_t i = 0; i < sentAt.size(); ++i)
            if (sentAt[i] <= position) x = static_cast<int>(i);
        return x;
    }
};

Arena recordedArena() {
    Arena out;
    demo::RecorderOptions o;
    o.keyframeSeconds = 0.5;
    RecordedRoom w("replay", o);
    auto& a = w.client("Alice");
    auto& b = w.client("Bob");
    EXPECT_TRUE(w.enter(a, "Arena", true));
    a.setRoomProperties({{"MapName", std::string("Harbour")}});
    const std::int32_t view = a.instantiate("Player", {1, 2, 3}, {});
    const double start = w.net->now();
    b.connect("v1");
    for (int i = 0; i < 60; ++i) {
        if (i == 10) {
            EXPECT_TRUE(b.inLobby());
            b.joinRoom("Arena");
        }
        if (i == 20) a.rpc(view, "Hello", net::RpcTarget::All, {std::int32_t{7}});
        if (i == 30) b.rpc(view, "ToMaster", net::RpcTarget::MasterClient, {});
        if (i == 50) {
            b.leaveRoom();
            out.bobLeft = w.net->now();
        }
        a.sendStream(view, {Vector3{float(i), 0, 0}});
        a.sendNow();
        out.sentAt.push_back(w.net->now());
        w.pump(0.05);
    }
    a.leaveRoom();
    w.pump(0.1);
    auto demos = w.demos();
    EXPECT_EQ(demos.size(), 1u);
    if (demos.empty()) return out;
    out.demo = std::move(demos.front());
    // Sent at these moments, relayed the same turn or the next: on the recording's clock.
    const double begin = out.demo.startTime();
    (void)start;
    for (double& t : out.sentAt) t = t - begin + 0.011;
    out.bobLeft = out.bobLeft - begin + 0.011;
    return out;
}

// The replay on a network of its own, and one viewer.
struct Replayed {
    std::shared_ptr<net::InMemoryNetwork> net = net::InMemoryNetwork::create();
    demo::DemoReplay replay;
    net::RoomClient viewer;
    std::optional<float> lastX;
    std::vector<std::string> calls;
    int joins = 0, leaves = 0, removed = 0;
    std::vector<Subscription> subs;

    explicit Replayed(demo::Demo d) : replay(std::move(d), net->listen("replay")), viewer(net->endpoint(), replay.clock()) {
        viewer.settings().serverAddress = "replay";
        viewer.setNickname("Viewer");
        subs.push_back(viewer.streamReceived.subscribe([this](const net::StreamEvent& e) {
            if (!e.values.empty())
                if (auto v = std::get_if<Vector3>(&e.values[0])) lastX = v->x;
        }));
        subs.push_back(viewer.rpcReceived.subscribe([this](const net::RpcEvent& e) { calls.push_back(e.method); }));
        subs.push_back(viewer.playerConnected.subscribe([this](PlayerRef) { ++joins; }));
        subs.push_back(viewer.playerDisconnected.subscribe([this](PlayerRef) { ++leaves; }));
        subs.push_back(viewer.objectDestroyed.subscribe([this](std::int32_t) { ++removed; }));
    }
    void step(double dt = 0.02) {
        replay.setViewerReady(viewer.inRoom());
        replay.advance(dt);
        net->advance(dt);
        viewer.service();
    }
    bool until(const std::function<bool()>& done, int steps = 2000) {
        for (int i = 0; i < steps && !done(); ++i) step();
        return done();
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (auto& p : viewer.playerList())
            if (p != viewer.localPlayer()) out.push_back(p->nickname());
        return out;
    }
};

TEST(Replay, TheViewerJoinsTheRecordedRoomAndGetsItsTrafficAtItsTimes) {
    Arena arena = recordedArena();
    ASSERT_TRUE(demo::DemoReplay::unusable(arena.demo).empty());
    const double length = arena.demo.endTime() - arena.demo.startTime();
    Replayed r(std::move(arena.demo));
    r.viewer.connect("v1");
    ASSERT_TRUE(r.until([&] { return r.viewer.inLobby(); }));
    ASSERT_EQ(r.viewer.roomList().size(), 1u);
    EXPECT_EQ(r.viewer.roomList()[0].name, "Arena");
    // A room the file does not hold is refused, as a server refuses a room it has not.
    bool refused = false;
    auto failed = r.viewer.joinFailed.subscribe([&](net::ErrorCode c, const std::string&) { refused = c == net::ErrorCode::RoomNotFound; });
    r.viewer.joinRoom("Elsewhere");
    ASSERT_TRUE(r.until([&] { return refused; }));
    r.viewer.joinRoom("Arena");
    ASSERT_TRUE(r.until([&] { return r.viewer.inRoom(); }));
    // The join answer is the room at the start: its creator is the master, the viewer is not.
    EXPECT_EQ(r.names(), std::vector<std::string>{"Alice"});
    ASSERT_TRUE(r.viewer.masterClient());
    EXPECT_EQ(r.viewer.masterClient()->nickname(), "Alice");
    EXPECT_FALSE(r.viewer.isMasterClient());
    EXPECT_EQ(r.viewer.localPlayer()->actorNumber(), demo::DemoReplay::kViewerActor);

    // Halfway the viewer has what the room's members had by then, no more.
    r.until([&] { return r.replay.position() >= 1.25; });
    EXPECT_EQ(r.names(), (std::vector<std::string>{"Alice", "Bob"}));
    ASSERT_EQ(r.viewer.objects().size(), 1u);
    ASSERT_TRUE(r.lastX);
    EXPECT_NEAR(*r.lastX, arena.xAt(r.replay.position()), 1);
    EXPECT_EQ(r.calls, std::vector<std::string>{"Hello"});
    // Within a frame: the time replies leave as the replay's clock moves on.
    EXPECT_NEAR(r.viewer.serverTime(), r.replay.now(), 0.02);

    // The viewer's writes, calls and objects reach no one; nothing of it comes back.
    const auto ignoredBefore = r.replay.ignored();
    r.viewer.rpc(r.viewer.objects().begin()->first, "Hello", net::RpcTarget::All, {});
    r.viewer.setPlayerProperties(r.viewer.localPlayer(), {{"TeamName", std::string("Team Red")}});
    // Its actor is beyond any object's range: it cannot even make one.
    EXPECT_EQ(r.viewer.instantiate("Player", {}, {}), 0);
    r.viewer.sendNow();
    for (int i = 0; i < 5; ++i) r.step();
    EXPECT_GE(r.replay.ignored(), ignoredBefore + 2);

    ASSERT_TRUE(r.until([&] { return r.replay.atEnd(); }));
    EXPECT_NEAR(r.replay.position(), length, 1e-6);
    EXPECT_EQ(*r.lastX, 59);
    // Only what every member got: the call to the master is not the viewer's.
    EXPECT_EQ(r.calls, std::vector<std::string>{"Hello"});
    EXPECT_EQ(r.joins, 1);
    EXPECT_EQ(r.leaves, 1);  // Bob; the room closed with Alice, its last member
    EXPECT_EQ(r.names(), std::vector<std::string>{"Alice"});
}

TEST(Replay, PauseSpeedAndSeekMoveTheViewersClockAndState) {
    Arena arena = recordedArena();
    Replayed r(std::move(arena.demo));
    r.viewer.connect("v1");
    ASSERT_TRUE(r.until([&] { return r.viewer.inLobby(); }));
    r.viewer.joinRoom("Arena");
    ASSERT_TRUE(r.until([&] { return r.replay.playing(); }));

    r.until([&] { return r.replay.position() >= 0.5; });
    const double at = r.replay.now();
    r.replay.setPaused(true);
    for (int i = 0; i < 20; ++i) r.step();
    EXPECT_EQ(r.replay.now(), at);
    r.replay.setPaused(false);
    r.replay.setSpeed(2);
    r.step(0.1);
    EXPECT_NEAR(r.replay.now(), at + 0.2, 1e-9);
    // Out of range, the speed keeps to what the viewer offers.
    for (auto [asked, kept] : {std::pair{100.0, 8.0}, {0.01, 0.25}, {0.5, 0.5}}) {
        r.replay.setSpeed(asked);
        EXPECT_EQ(r.replay.speed(), kept) << asked;
    }
    r.replay.setSpeed(1);

    // Back from the end to 1.2 s: the room is rebuilt from the keyframe before it.
    ASSERT_TRUE(r.until([&] { return r.replay.atEnd(); }));
    const int removedBefore = r.removed;
    r.replay.seek(1.2);
    r.step(0);
    EXPECT_NEAR(r.replay.position(), 1.2, 1e-9);
    EXPECT_EQ(r.names(), (std::vector<std::string>{"Alice", "Bob"}));
    EXPECT_EQ(r.viewer.objects().size(), 1u);
    EXPECT_NEAR(*r.lastX, arena.xAt(1.2), 1);
    EXPECT_NEAR(r.viewer.serverTime(), r.replay.now(), 0.05);
    // Forward over Bob's leave: a step of a few seconds plays the records in between.
    const double later = arena.bobLeft + 0.1;
    r.replay.seek(later);
    r.step(0);
    EXPECT_EQ(r.names(), std::vector<std::string>{"Alice"});
    EXPECT_NEAR(*r.lastX, arena.xAt(later), 1);
    // A seek back while objects are held removes them first, so none is left twice.
    r.replay.seek(0.2);
    r.step(0);
    EXPECT_GT(r.removed, removedBefore);
    EXPECT_EQ(r.names(), std::vector<std::string>{"Alice"});
    EXPECT_EQ(r.viewer.objects().size(), 1u);
    ASSERT_TRUE(r.until([&] { return r.replay.atEnd(); }));
    EXPECT_EQ(*r.lastX, 59);
    EXPECT_EQ(r.replay.seeks(), 3u);
}

TEST(Replay, AFileWithoutAKeyframeIsRefused) {
    demo::Demo d;
    d.records.push_back({});
    EXPECT_NE(demo::DemoReplay::unusable(d), "");
}

}  // namespace
}  // namespace bm::test
