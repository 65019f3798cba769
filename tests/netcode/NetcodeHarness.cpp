/*
 * Plays one scenario in a single process and reduces it to figures. Server, watcher and movers
 * share one in-memory network, and one frame helper advances virtual time, gives the server its
 * turns and then runs each App. The watcher must open the room and start the map first, because
 * the movers take their template name and spawn points from it. Movers follow a closed formula for
 * their position, so after the run the recorded copies can be compared with the truth at any
 * earlier moment. Counters are read before and after the measured span and subtracted, which keeps
 * setup and warmup out of the rates.
 */
#include "tests/netcode/NetcodeHarness.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <stdexcept>
#include <vector>

#include "content/Content.h"
#include "content/MapDefinition.h"
#include "match/MatchProtocol.h"
#include "match/RoomMultiplayerMenu.h"
#include "platform/core/App.h"
#include "platform/core/GameObject.h"
#include "platform/net/view/Network.h"
#include "platform/net/view/NetworkView.h"
#include "platform/net/view/RemoteCalls.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/PhysicsSystem.h"
#include "server/RoomServer.h"
#include "tests/fixtures/TestApp.h"

namespace bm::netcode {
namespace {

constexpr const char* kServer = "netcode-server";
constexpr const char* kRoom = "Netcode";

// Where mover `index` truly is at time t: a figure of eight of its own around its own centre,
// walked at about `speed`, so the copies must follow turns as well as straight runs.
struct Path {
    Vector3 centre;
    double phase = 0;
    double radius = 6;
    double speed = 5.5;
    // The pace varies along the curve: at speed 5.5 it lies between about 3.0 and 6.5 m/s, and one
    // loop takes about 8.2 s. It never drops to zero at a positive speed, so a copy that stands
    // still is a real stall and not a pause in the path.
    Vector3 at(double t) const {
        const double w = speed / (radius * 1.2);
        const double a = w * t + phase;
        return centre + Vector3(static_cast<float>(radius * std::sin(a)), 0.0f,
                                static_cast<float>(radius * 0.5 * std::sin(2 * a)));
    }
    // The heading comes from the step over the next 10 ms. Taking atan2 of x over z makes 0
    // degrees look along +z and 90 along +x.
    Quaternion facing(double t) const {
        Vector3 d = at(t + 0.01) - at(t);
        return Quaternion::Euler(0, static_cast<float>(std::atan2(d.x, d.z) * 180.0 / 3.14159265358979), 0);
    }
};

// The moving players' object: it streams the shipped player's ten values.
class PathMover : public Component, public StreamObserver {
public:
    void Awake() override {
        declareRemoteCall(*this, match::kRpcSyncWeapons, &PathMover::SyncWeaponsRPC, RpcSender::Owner);
    }
    // The others' shots: nothing to show here.
    void SyncWeaponsRPC(std::string, float) {}
    // Reading is skipped, so the movers' copies of each other do not follow the stream;
    // measurements use the watcher's copies alone. The values carry no labels, so their order and
    // types are the layout and must stay as the reader expects them.
    void OnSerializeNetworkView(NetworkStream& stream) override {
        if (!stream.isWriting()) return;
        Transform& root = transform();
        stream.SendNext(root.position());
        stream.SendNext(root.rotation());
        stream.SendNext(gameObject().name());
        // A point 1.6 up and 5 ahead of the mover: standing at the origin and turned 90 degrees it
        // is (5, 1.6, 0).
        stream.SendNext(root.position() + Vector3(0, 1.6f, 0) + root.rotation() * Vector3(0, 0, 5));
        stream.SendNext(root.rotation());
        stream.SendNext(std::string());
        stream.SendNext(std::string("runFront"));
        stream.SendNext(std::string("Null"));
        stream.SendNext(std::string("Knife"));
        stream.SendNext(std::string("Running"));
    }
};

// The directory is declared before the App because the App's options need its path, and members
// are destroyed in reverse, so the App goes first. The three pointers own nothing: the transport
// belongs to the installed Network and the object to the App.
struct Mover {
    test::TempDir dir;
    App app;
    Network* net = nullptr;
    net::InMemoryTransport* host = nullptr;
    GameObject* object = nullptr;
    Path path;
    int calls = 0;
    double nextCall = 0;
    explicit Mover(std::uint64_t seed) : app(test::testOptions(dir.path(), seed)) {}
};

// Nearest rank on a sorted copy: for 10 values and p = 0.95, ceil(9.5) = 10 picks index 9, the
// largest. An empty list gives 0, which looks the same as a perfect result.
double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    std::size_t i = static_cast<std::size_t>(std::ceil(p * static_cast<double>(v.size()))) ;
    return v[std::min(v.size() - 1, i == 0 ? 0 : i - 1)];
}

}  // namespace

Figures measure(const Scenario& s) {
    auto network = net::InMemoryNetwork::create();
    network->setSeed(s.seed);
    network->setConditions(s.up, s.down);
    auto serverHost = network->listen(kServer);
    server::RoomServer server(*serverHost, network->clock());

    // Kept in step with the network's clock by adding the same turn to both. Call delays subtract
    // a time taken from t from the network's own time, so advancing one without the other would
    // falsify them.
    double t = 0;
    double nextFrame = 0;
    test::TempDir watcherDir;
    App watcher(test::testOptions(watcherDir.path(), s.seed + 100));
    installPhysics(watcher);
    content::registerContent(watcher);
    auto watcherEndpoint = network->endpoint();
    net::InMemoryTransport* watcherHost = watcherEndpoint.get();
    Network& watcherNet = Network::install(watcher, std::move(watcherEndpoint), network->clock());
    std::vector<std::unique_ptr<Mover>> movers;

    // Turns are whole, so at 1 ms and 60 frames per second the frames after the first take 17, 17
    // and 16 turns in rotation. The due time grows by the exact frame length, so this rounding
    // does not build up, and the 1e-9 stops a rounding error in t from adding a turn.
    auto frame = [&](const std::function<void()>& beforeFrames) {
        // Server turns on the virtual clock until the next frame is due, then one frame of every App.
        while (t + 1e-9 < nextFrame) {
            network->advance(s.serverTurn);
            t += s.serverTurn;
            server.serviceOnce(0);
        }
        nextFrame += s.frameSeconds;
        // Runs after the turns and before the Apps, so positions set for time t are the ones
        // streamed in this frame. The watcher's frame comes before the movers', so what they send
        // now shows there in a later frame at the earliest.
        if (beforeFrames) beforeFrames();
        watcher.frame(static_cast<float>(s.frameSeconds));
        for (auto& m : movers) m->app.frame(static_cast<float>(s.frameSeconds));
    };
    // The limit is in virtual seconds. The condition is tested before each frame and once more at
    // the end, so success on the last frame still counts.
    auto runUntil = [&](const std::function<bool()>& done, double seconds) {
        for (double until = t + seconds; t < until;) {
            if (done()) return true;
            frame(nullptr);
        }
        return done();
    };

    net::RoomClient& wc = watcherNet.client();
    wc.settings().serverAddress = kServer;
    wc.setNickname("Watcher");
    wc.connect(match::kGameVersion);
    if (!runUntil([&] { return wc.inLobby(); }, 20)) throw std::runtime_error("the watcher reached no lobby");
    std::string map = content::builtInMaps().front().name;
    for (const auto& m : content::builtInMaps())
        if (m.name == "Harbour") map = m.name;
    net::RoomOptions options;
    options.customProperties = {{match::kRoomMapName, Value{map}},
                                {match::kRoomRoundDuration, Value{std::int32_t{3600}}},
                                {match::kRoomGameMode, Value{std::string(match::kModeDeathmatch)}}};
    // The limit includes the watcher: 30 players means 29 movers, which fill the room exactly.
    options.maxPlayers = s.players;
    wc.createRoom(kRoom, options);
    if (!runUntil([&] { return wc.inRoom(); }, 20)) throw std::runtime_error("the watcher entered no room");
    wc.setMessageQueueRunning(false);
    watcher.LoadScene(map);
    // Looked up afresh on each call, since the object exists only once the map's scene is there.
    // Until then it gives null, which the wait below tests before asking whether the match has
    // started.
    auto room = [&]() -> RoomMultiplayerMenu* {
        GameObject* g = watcher.FindWithTag(match::kTagNetwork);
        return g ? g->GetComponent<RoomMultiplayerMenu>() : nullptr;
    };
    if (!runUntil([&] { return room() && room()->started(); }, 20)) throw std::runtime_error("the map did not start");
    // The movers register their own light template under this same name. One Instantiate call
    // therefore builds a PathMover object in their Apps and the shipped player in the watcher's.
    const std::string templateName = room()->playerPrefab;

    for (int i = 1; i < s.players; ++i) {
        auto m = std::make_unique<Mover>(s.seed * 1000 + static_cast<std::uint64_t>(i));
        m->app.templates().add(templateName, [](App& a) -> GameObject& {
            GameObject& root = a.createObject("Mover");
            auto& view = root.AddComponent<NetworkView>();
            auto& mover = root.AddComponent<PathMover>();
            view.observed.push_back(Ref<Component>(mover));
            return root;
        });
        auto endpoint = network->endpoint();
        // The raw pointer has to be taken before the move empties the unique_ptr; it is needed
        // later to read this mover's wire counters.
        m->host = endpoint.get();
        m->net = &Network::install(m->app, std::move(endpoint), network->clock());
        m->net->client().settings().serverAddress = kServer;
        m->net->client().setNickname("Mover " + std::to_string(i));
        m->net->client().connect(match::kGameVersion);
        // Different phases keep movers that share a spawn point apart. With three points, the
        // first and fourth mover walk the same curve at phases 0.7 and 2.8.
        m->path.phase = i * 0.7;
        m->path.speed = s.speed;
        movers.push_back(std::move(m));
    }
    if (!runUntil([&] { return std::all_of(movers.begin(), movers.end(), [](auto& m) { return m->net->client().inLobby(); }); }, 30))
        throw std::runtime_error("a mover reached no lobby");
    // Each walks around a spawn point of the map.
    const auto& spawns = room()->allSpawnPoints;
    for (std::size_t i = 0; i < movers.size(); ++i) {
        const Ref<GameObject>& point = spawns.empty() ? Ref<GameObject>() : spawns[i % spawns.size()];
        movers[i]->path.centre = point ? point->transform().position() : Vector3(0, 1, 0);
        movers[i]->net->client().joinRoom(kRoom);
    }
    if (!runUntil([&] { return std::all_of(movers.begin(), movers.end(), [](auto& m) { return m->net->client().inRoom(); }); }, 30))
        throw std::runtime_error("a mover entered no room");
    for (auto& m : movers) {
        m->object = m->net->Instantiate(templateName, m->path.at(t), m->path.facing(t), match::kPlayerObjectGroup);
        if (!m->object) throw std::runtime_error("a mover could not create its player");
        // The object's name is one of the streamed values, so the nickname has to be set here for
        // the stream to carry it.
        m->object->setName(m->net->client().localPlayer()->nickname());
    }

    // Calls sent, by (actor, number), and their delays when they reach the watcher.
    std::map<std::pair<std::int32_t, int>, double> callsSent;
    std::vector<double> callDelays;
    std::map<std::int32_t, int> updates;  // by view
    bool measuring = false;
    // The second argument carries the call's number, which together with the sender's actor number
    // finds the sending time. Measuring is tested on arrival: a call sent in warmup and received
    // later counts, while one still under way at the end does not.
    Subscription onCall = wc.rpcReceived.subscribe([&](const net::RpcEvent& e) {
        if (e.method != match::kRpcSyncWeapons || e.args.size() != 2 || !e.sender) return;
        auto number = valueAs<float>(e.args[1]);
        if (!number) return;
        auto it = callsSent.find({e.sender->actorNumber(), static_cast<int>(*number)});
        if (it != callsSent.end() && measuring) callDelays.push_back(network->now() - it->second);
    });
    Subscription onUpdate = wc.streamReceived.subscribe([&](const net::StreamEvent& e) {
        if (measuring) ++updates[e.viewId];
    });

    // Uses the same t that the samples are stamped with. The next call is due an interval after
    // the frame that sent the last one, so calls fall on frames and the gap is never shorter than
    // the interval.
    auto moveAll = [&] {
        for (auto& m : movers) {
            m->object->transform().setPosition(m->path.at(t));
            m->object->transform().setRotation(m->path.facing(t));
            if (t >= m->nextCall) {
                m->nextCall = t + s.callInterval;
                const int n = ++m->calls;
                // Recorded before the call is sent, so the receiving handler can find the entry
                // however short the path is.
                callsSent[{m->net->client().localPlayer()->actorNumber(), n}] = t;
                NetworkView* v = m->object->GetComponent<NetworkView>();
                m->net->client().rpc(v->viewID, match::kRpcSyncWeapons, net::RpcTarget::Others,
                                     {Value{std::string(match::kSyncKnife)}, Value{static_cast<float>(n)}});
            }
        }
    };

    // The watcher's copy of each mover.
    auto copyOf = [&](Mover& m) -> GameObject* {
        // Both sides know the object by the same view id. The result is null while the watcher has
        // no such view, so callers must test it.
        NetworkView* v = m.object->GetComponent<NetworkView>();
        NetworkView* copy = v ? watcherNet.view(v->viewID) : nullptr;
        return copy ? &copy->gameObject() : nullptr;
    };
    const double warmupEnd = t + s.warmup;
    while (t < warmupEnd) frame(moveAll);

    struct Sample {
        double t;
        Vector3 shown;
    };
    std::vector<std::vector<Sample>> samples(movers.size());
    std::vector<double> stillSince(movers.size(), -1), longestStill(movers.size(), 0);
    std::vector<Vector3> last(movers.size());
    // Stands in as the limit for hit offsets when no copy has a character controller; otherwise
    // the radius of the last copy found replaces it.
    float halfWidth = 0.5f;
    for (auto& m : movers)
        if (GameObject* c = copyOf(*m))
            if (auto* cc = c->GetComponent<CharacterController>()) halfWidth = cc->radius;

    // The counters run from the network's start, so this reading and the movers' below are the
    // base that the final readings are reduced by.
    const auto down0 = network->sent(*serverHost);
    net::WireCounters up0{};
    for (auto& m : movers) {
        auto c = network->sent(*m->host);
        up0.datagrams += c.datagrams;
        up0.bytes += c.bytes;
    }
    (void)watcherHost;
    measuring = true;
    const double start = t;
    while (t < start + s.seconds) {
        frame(moveAll);
        for (std::size_t i = 0; i < movers.size(); ++i) {
            GameObject* c = copyOf(*movers[i]);
            if (!c) continue;
            const Vector3 shown = c->transform().position();
            // Time advances only at the start of a frame, so t is still the moment for which the
            // movers were placed and the sample compares exactly with the path.
            samples[i].push_back({t, shown});
            const bool still = samples[i].size() > 1 && (shown - last[i]).magnitude() < 1e-4f;
            // The copy already stood here one frame earlier, so the stall begins there: four equal
            // positions in a row at 60 frames per second make 50 ms. A first sample has nothing to
            // compare with and counts as moving.
            if (still && stillSince[i] < 0) stillSince[i] = t - s.frameSeconds;
            if (!still) stillSince[i] = -1;
            if (stillSince[i] >= 0) longestStill[i] = std::max(longestStill[i], t - stillSince[i]);
            last[i] = shown;
        }
    }
    measuring = false;
    const double elapsed = t - start;

    Figures f;
    f.path = s.up.delay + s.down.delay;
    // The best-fitting lag, in 5 ms steps up to a second.
    auto errorsAt = [&](double lag) {
        std::vector<double> e;
        for (std::size_t i = 0; i < movers.size(); ++i)
            for (auto& smp : samples[i]) e.push_back((smp.shown - movers[i]->path.at(smp.t - lag)).magnitude());
        return e;
    };
    auto mean = [](const std::vector<double>& v) {
        double sum = 0;
        for (double x : v) sum += x;
        return v.empty() ? 0.0 : sum / static_cast<double>(v.size());
    };
    double best = 1e9;
    // Tries 201 lags; the small margin keeps 1.0 in despite rounding, and on a tie the shorter lag
    // stays. With no samples the mean is 0 and so are the lag and errors, so the figures mean
    // something only when copies is above zero.
    for (double lag = 0; lag <= 1.0 + 1e-9; lag += 0.005) {
        double m = mean(errorsAt(lag));
        if (m < best) {
            best = m;
            f.bestLag = lag;
        }
    }
    auto atBest = errorsAt(f.bestLag);
    f.meanError = mean(atBest);
    f.p95Error = percentile(atBest, 0.95);
    auto live = errorsAt(0);
    f.liveError = mean(live);
    // One sample is one copy in one frame: 29 copies over 480 frames give 13920 samples, and the
    // share is taken over those.
    f.hitsOff = live.empty() ? 0
                             : static_cast<double>(std::count_if(live.begin(), live.end(), [&](double e) { return e > halfWidth; })) /
                                   static_cast<double>(live.size());
    for (std::size_t i = 0; i < movers.size(); ++i) {
        f.longestStall = std::max(f.longestStall, longestStill[i]);
        if (!samples[i].empty()) ++f.copies;
        else if (std::getenv("BM_NETCODE_DEBUG")) std::fprintf(stderr, "no copy of mover %zu (view %d, known to the watcher's client: %d)\n", i + 1,
                         movers[i]->object->GetComponent<NetworkView>()->viewID,
                         wc.object(movers[i]->object->GetComponent<NetworkView>()->viewID) != nullptr);
    }
    // BM_NETCODE_DEBUG=1: what the watcher logged, to find why a copy is missing.
    if (std::getenv("BM_NETCODE_DEBUG"))
        for (auto& l : watcher.log().lines())
            if (l.level >= LogLevel::Warning) std::fprintf(stderr, "watcher: %s\n", l.text.c_str());
    double perPlayer = 0;
    for (auto& m : movers) {
        NetworkView* v = m->object->GetComponent<NetworkView>();
        // A view without updates adds zero and still counts in the divisor, so a silent mover
        // lowers the mean. For 29 movers over 8 s, 2320 updates give 10 per second.
        perPlayer += updates[v->viewID];
    }
    f.updatesPerSecond = movers.empty() ? 0 : perPlayer / static_cast<double>(movers.size()) / elapsed;
    f.eventP99 = percentile(callDelays, 0.99);
    const auto down1 = network->sent(*serverHost);
    // Downstream traffic is shared among all players because the watcher receives too. Upstream is
    // summed over the movers and divided by their number alone, with at least 1 to avoid dividing
    // by zero in a room without movers.
    const double clients = static_cast<double>(s.players);
    f.downDatagrams = static_cast<double>(down1.datagrams - down0.datagrams) / clients / elapsed;
    f.downBytes = static_cast<double>(down1.bytes - down0.bytes) / clients / elapsed;
    net::WireCounters up1{};
    for (auto& m : movers) {
        auto c = network->sent(*m->host);
        up1.datagrams += c.datagrams;
        up1.bytes += c.bytes;
    }
    const double senders = std::max<double>(1, static_cast<double>(movers.size()));
    f.upDatagrams = static_cast<double>(up1.datagrams - up0.datagrams) / senders / elapsed;
    f.upBytes = static_cast<double>(up1.bytes - up0.bytes) / senders / elapsed;
    return f;
}

// Seconds become milliseconds and bytes become kilobits, so 1250 bytes/s prints as 10.0 kbit/s.
// Jitter and loss are taken from the down link. Text beyond the buffer is cut off by snprintf.
std::string describe(const Scenario& s, const Figures& f) {
    char line[640];
    std::snprintf(line, sizeof line,
                  "%d players, %.0f/%.0f ms one way, +/-%.0f ms jitter, %.1f%% loss: lag %.0f ms (path %.0f + %.0f), "
                  "error %.3f m mean %.3f m p95 (live %.2f m), shown over half a body width off %.0f%% of frames, "
                  "longest stall %.0f ms, %.2f updates/s per player, event p99 %.0f ms, per client down %.0f datagrams/s "
                  "%.1f kbit/s, up %.0f datagrams/s %.1f kbit/s",
                  s.players, s.up.delay * 1000, s.down.delay * 1000, s.down.jitter * 1000, s.down.loss * 100,
                  f.bestLag * 1000, f.path * 1000, (f.bestLag - f.path) * 1000, f.meanError, f.p95Error, f.liveError,
                  f.hitsOff * 100, f.longestStall * 1000, f.updatesPerSecond, f.eventP99 * 1000, f.downDatagrams,
                  f.downBytes * 8 / 1000, f.upDatagrams, f.upBytes * 8 / 1000);
    return line;
}

}  // namespace bm::netcode
