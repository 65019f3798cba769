// What the other players see of the shipped character: two game Apps in one room over the
// in-memory network and the room server. A crouching or prone player's copy is hit low, and the
// copy's body goes when its player leaves or the next round starts.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "content/Content.h"
#include "content/MapDefinition.h"
#include "match/MatchProtocol.h"
#include "match/PlayerDamage.h"
#include "match/RagdollController.h"
#include "match/RoomMultiplayerMenu.h"
#include "platform/core/App.h"
#include "platform/core/GameObject.h"
#include "platform/input/Input.h"
#include "platform/net/InMemoryNetwork.h"
#include "platform/net/view/Network.h"
#include "platform/net/view/NetworkView.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsSystem.h"
#include "server/RoomServer.h"
#include "tests/fixtures/TestApp.h"

namespace bm::feel {
namespace {

constexpr float kDt = 1.0f / 60;
constexpr const char* kServer = "feel-server";

struct Peer {
    test::TempDir dir;
    App app;
    Network* net = nullptr;
    explicit Peer(std::uint64_t seed) : app(test::testOptions(dir.path(), seed)) {}
    RoomMultiplayerMenu* room() {
        GameObject* g = app.FindWithTag(match::kTagNetwork);
        return g ? g->GetComponent<RoomMultiplayerMenu>() : nullptr;
    }
};

class RemoteFeel : public ::testing::Test {
protected:
    std::shared_ptr<net::InMemoryNetwork> network = net::InMemoryNetwork::create();
    std::unique_ptr<net::InMemoryTransport> host;
    std::unique_ptr<server::RoomServer> server;
    std::vector<std::unique_ptr<Peer>> peers;

    void SetUp() override {
        network->setDelay(0.01);
        host = network->listen(kServer);
        server = std::make_unique<server::RoomServer>(*host, network->clock());
    }

    void step() {
        network->advance(kDt);
        server->serviceOnce(0);
        for (auto& p : peers) p->app.frame(kDt);
    }
    bool runUntil(const std::function<bool()>& done, double seconds = 10) {
        for (double t = 0; t < seconds; t += kDt) {
            if (done()) return true;
            step();
        }
        return done();
    }
    void runFor(double seconds) {
        for (double t = 0; t < seconds; t += kDt) step();
    }

    // A player in the shipped map's room, spawned in the blue team.
    Peer& join(const std::string& nickname) {
        auto p = std::make_unique<Peer>(peers.size() + 3);
        Peer& peer = *p;
        peers.push_back(std::move(p));
        installPhysics(peer.app);
        content::registerContent(peer.app);
        peer.net = &Network::install(peer.app, network->endpoint(), network->clock());
        peer.net->client().settings().serverAddress = kServer;
        peer.net->client().setNickname(nickname);
        peer.net->client().connect(match::kGameVersion);
        EXPECT_TRUE(runUntil([&] { return peer.net->client().inLobby(); }));
        const std::string map = content::builtInMaps().front().name;
        if (peers.size() == 1) {
            net::RoomOptions options;
            options.customProperties = {{match::kRoomMapName, Value{map}},
                                        {match::kRoomRoundDuration, Value{std::int32_t{300}}},
                                        {match::kRoomGameMode, Value{std::string(match::kModeDeathmatch)}}};
            options.maxPlayers = 4;
            peer.net->client().createRoom("Feel", options);
        } else {
            peer.net->client().joinRoom("Feel");
        }
        EXPECT_TRUE(runUntil([&] { return peer.net->client().inRoom(); }));
        peer.net->client().setMessageQueueRunning(false);
        peer.app.LoadScene(map);
        EXPECT_TRUE(runUntil([&] { return peer.room() && peer.room()->started(); }));
        peer.room()->TeamBlueSelect();  // as the team button does: spawns and closes the room menu
        EXPECT_TRUE(runUntil([&] { return peer.room()->Player.get() != nullptr; }));
        return peer;
    }

    // `owner`'s character as `viewer` sees it.
    GameObject* copyOf(Peer& owner, Peer& viewer) {
        GameObject* own = owner.room() ? owner.room()->Player.get() : nullptr;
        NetworkView* v = own ? own->GetComponent<NetworkView>() : nullptr;
        NetworkView* copy = v ? viewer.net->view(v->viewID) : nullptr;
        return copy ? &copy->gameObject() : nullptr;
    }
};

float headHeight(GameObject& copy) {
    for (Collider* c : copy.GetComponentsInChildren<Collider>(true))
        if (c->gameObject().name() == "Head") return c->bounds().center.y;
    ADD_FAILURE() << "the copy has no head hit collider";
    return 0;
}

TEST_F(RemoteFeel, ACrouchingOrProneCopyIsHitLow) {
    // The watcher is in the room first; the crouching player joins him.
    Peer& b = join("Watching");
    Peer& a = join("Crouching");
    ASSERT_TRUE(runUntil([&] { return copyOf(a, b) != nullptr; }));
    runFor(1.5);
    GameObject& copy = *copyOf(a, b);
    const float stand = headHeight(copy);
    a.app.input().tap(KeyCode::C);
    runFor(1.5);
    const float crouch = headHeight(copy);
    a.app.input().tap(KeyCode::C);
    runFor(1.5);
    const float up = headHeight(copy);
    a.app.input().tap(KeyCode::LeftControl);
    runFor(1.5);
    const float prone = headHeight(copy);
    std::printf("[feel] remote copy: crouch lowers the head hit box by %.2f, prone by %.2f\n", stand - crouch,
                stand - prone);
    EXPECT_GE(stand - crouch, 0.5f);
    EXPECT_NEAR(up, stand, 0.05f);
    EXPECT_GE(stand - prone, 1.1f);
}

// The dead bodies lying in `app`'s scene (their controller leaves at the respawn; the body may not).
// Somebody's shots kill `victim`: two of the strongest hits a peer may send, as every device
// refuses a single hit beyond that.
void shootDead(Peer& victim) {
    auto* damage = victim.room()->Player->GetComponent<PlayerDamage>();
    damage->TotalDamage(damage->hitLimit());
    damage->TotalDamage(damage->hitLimit());
}

int bodies(App& app) {
    int n = 0;
    for (auto& r : app.rootObjects())
        if (r->name() == content::kRagdoll && !r->isDestroyed()) ++n;
    return n;
}

TEST_F(RemoteFeel, ABodyGoesWhenItsPlayerLeavesTheRoom) {
    Peer& a = join("Shooter");
    Peer& b = join("Leaver");
    ASSERT_TRUE(runUntil([&] { return copyOf(b, a) != nullptr; }));
    runFor(0.5);
    // Every device leaves the dead leaver's body.
    shootDead(b);
    ASSERT_TRUE(runUntil([&] { return bodies(a.app) == 1; }));
    b.net->client().leaveRoom();
    EXPECT_TRUE(runUntil([&] { return bodies(a.app) == 0; }, 3.0)) << "his body goes with him";
}

TEST_F(RemoteFeel, BodiesGoWhenTheNextRoundStarts) {
    Peer& a = join("Master");
    Peer& b = join("Victim");
    ASSERT_TRUE(runUntil([&] { return copyOf(b, a) != nullptr; }));
    runFor(0.5);
    shootDead(b);
    ASSERT_TRUE(runUntil([&] { return bodies(a.app) == 1 && bodies(b.app) == 1; }));
    // What the master client writes when a round restarts.
    ASSERT_TRUE(a.net->client().isMasterClient());
    const float next = static_cast<float>(a.net->client().serverTime()) + 1;
    a.net->client().setRoomProperties({{match::kRoomRefTime, Value{next}}});
    EXPECT_TRUE(runUntil([&] { return bodies(a.app) == 0 && bodies(b.app) == 0; }, 2.0)) << "no body outlives its round";
}

}  // namespace
}  // namespace bm::feel
