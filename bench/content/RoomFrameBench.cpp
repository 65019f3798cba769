// One App's frame in a 30-player room: its own character, 29 remote copies streaming and firing
// (their shots replay as harmless bullets here), its own weapon firing too. The other 29 Apps and
// the room server run outside the timed part, over the in-memory network on a virtual clock.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "content/Content.h"
#include "content/MapDefinition.h"
#include "match/MatchProtocol.h"
#include "match/RoomMultiplayerMenu.h"
#include "platform/core/App.h"
#include "platform/core/GameObject.h"
#include "platform/input/Input.h"
#include "platform/net/InMemoryNetwork.h"
#include "platform/net/view/Network.h"
#include "platform/physics/PhysicsSystem.h"
#include "server/RoomServer.h"
#include "weapons/Bullet.h"

namespace bm {
namespace {

// Builds a 30-seat match in one process and times seat 0's frame inside it. FullRoom's constructor
// does the long setup: every seat connects, seat 0 creates the room, the others join, all load the
// map, then aim and fire. The server and each seat's Network share the network's clock, which only
// world() advances, so nothing progresses between steps. Each benchmark iteration runs world()
// with the timer paused and then times the measured App's frame, the same order that step() uses
// during setup.
constexpr float kDt = 1.0f / 60.0f;
constexpr int kPlayers = 30;

// Each seat's profile lives in a directory of its own under the system's temp dir.
AppOptions seatOptions(std::uint64_t seed) {
    AppOptions o;
    o.seed = seed;
    // The seed doubles as the directory suffix, so seeds 100 to 129 give 30 different directories.
    o.profileDir = std::filesystem::temp_directory_path() / ("brakmoor-bench-seat-" + std::to_string(seed));
    return o;
}

struct Seat {
    App app;
    Network* net = nullptr;
    explicit Seat(std::uint64_t seed) : app(seatOptions(seed)) {}
    // Looks the menu up afresh on each call and gives null while no tagged object exists, which is
    // why the wait for started() tests the pointer first.
    RoomMultiplayerMenu* rmm() {
        GameObject* room = app.FindWithTag(match::kTagNetwork);
        return room ? room->GetComponent<RoomMultiplayerMenu>() : nullptr;
    }
};

class FullRoom {
public:
    FullRoom() : network_(net::InMemoryNetwork::create()) {
        network_->setDelay(0.01);
        host_ = network_->listen("server");
        server_ = std::make_unique<server::RoomServer>(*host_, network_->clock());
        for (int i = 0; i < kPlayers; ++i) {
            // seats_ holds pointers, so growing it leaves each App at the address that was handed
            // to installPhysics and Network::install.
            auto s = std::make_unique<Seat>(100 + static_cast<std::uint64_t>(i));
            installPhysics(s->app);
            s->net = &Network::install(s->app, network_->endpoint(), network_->clock());
            s->net->client().settings().serverAddress = "server";
            s->net->client().setNickname("Player" + std::to_string(i));
            content::registerContent(s->app);
            s->net->client().connect(match::kGameVersion);
            seats_.push_back(std::move(s));
        }
        runUntil([&] { return all([](Seat& s) { return s.net->client().inLobby(); }); });
        net::RoomOptions options;
        const std::string map = content::mapNames().front();
        options.customProperties = {{match::kRoomMapName, Value{map}},
                                    {match::kRoomRoundDuration, Value{std::int32_t{3600}}},
                                    {match::kRoomGameMode, Value{std::string(match::kModeDeathmatch)}}};
        options.maxPlayers = kPlayers;
        // Seat 0 must be inside the room before the others ask for it by name, or a join could
        // reach the server ahead of the creation.
        seats_[0]->net->client().createRoom("Bench", options);
        runUntil([&] { return seats_[0]->net->client().inRoom(); });
        for (int i = 1; i < kPlayers; ++i) seats_[static_cast<std::size_t>(i)]->net->client().joinRoom("Bench");
        runUntil([&] { return all([](Seat& s) { return s.net->client().inRoom(); }); });
        for (auto& s : seats_) {
            s->net->client().setMessageQueueRunning(false);
            s->app.LoadScene(map);
        }
        runUntil([&] { return all([](Seat& s) { return s.rmm() && s.rmm()->started(); }); });
        for (auto& s : seats_) s->rmm()->JoinButton();
        // Only seat 0's view is checked, because only its frame is timed. The limit is 30 virtual
        // seconds, about 1,800 steps.
        runUntil([&] { return remoteCopies() == kPlayers - 1; }, 30);
        // Everybody looks up and holds the trigger: bullets fly all the time and nobody dies, so
        // the room keeps its 29 copies.
        for (int i = 0; i < 10; ++i) {
            for (auto& s : seats_) s->app.input().moveMouseBy(Vector2(0, -300));
            step();
        }
        // G is pressed once and not released here, so it stays down into the timed frames. The 60
        // steps, one virtual second, get the shooting under way before timing starts.
        for (auto& s : seats_) s->app.input().press(KeyCode::G);
        for (int i = 0; i < 60; ++i) step();
    }

    App& measured() { return seats_[0]->app; }
    int remoteCopies() { return static_cast<int>(measured().FindGameObjectsWithTag(match::kTagRemote).size()); }
    int bullets() { return static_cast<int>(measured().FindObjectsOfType<Bullet>().size()); }

    // Everything but the measured App's frame.
    void world() {
        // The clock moves first, so the server's turn and the frames after it work at the new
        // time. The loop starts at 1 because the caller runs seat 0 itself.
        network_->advance(kDt);
        server_->serviceOnce(0);
        for (std::size_t i = 1; i < seats_.size(); ++i) seats_[i]->app.frame(kDt);
    }
    void step() {
        world();
        measured().frame(kDt);
    }

private:
    template <typename F>
    bool all(F f) {
        for (auto& s : seats_)
            if (!f(*s)) return false;
        return true;
    }
    template <typename F>
    void runUntil(F done, double seconds = 10) {
        // The condition is tested before each step, so one that already holds costs nothing. The
        // limit counts virtual time: 10 seconds is about 600 steps. When it runs out the function
        // simply returns, without telling the caller.
        for (double t = 0; t < seconds && !done(); t += kDt) step();
    }

    // Members are destroyed in reverse order: the seats, the server, the transport the server
    // refers to, and last the network.
    std::shared_ptr<net::InMemoryNetwork> network_;
    std::unique_ptr<net::InMemoryTransport> host_;
    std::unique_ptr<server::RoomServer> server_;
    std::vector<std::unique_ptr<Seat>> seats_;
};

void BM_FrameInAFullRoom(benchmark::State& state) {
    FullRoom room;
    double copies = 0, bullets = 0;
    for (auto _ : state) {
        state.PauseTiming();
        room.world();
        state.ResumeTiming();
        room.measured().frame(kDt);
        state.PauseTiming();
        // Counting searches the scene, so it is done with the timer paused.
        copies += room.remoteCopies();
        bullets += room.bullets();
        state.ResumeTiming();
    }
    const double n = static_cast<double>(state.iterations());
    // The sums become averages per frame; a full room gives 29 remote copies.
    state.counters["remote_copies"] = copies / n;
    state.counters["bullets_in_scene"] = bullets / n;
}
// The fixed count makes the run 600 / 60 = 10 virtual seconds and spares repeating the costly
// setup while the library looks for a count of its own.
BENCHMARK(BM_FrameInAFullRoom)->Unit(benchmark::kMicrosecond)->Iterations(600);

}  // namespace
}  // namespace bm
