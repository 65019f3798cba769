// Network objects, remote calls, streams and callbacks between two Apps and a room server on
// loopback UDP.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "platform/net/EnetTransport.h"
#include "platform/net/view/Network.h"
#include "server/EmbeddedServer.h"
#include "tests/fixtures/TestApp.h"

namespace bm {
namespace {

// The player object of these tests: streams its position, answers "Hit" and "Hello".
struct Soldier : Component, StreamObserver {
    float health = 100;
    PlayerRef lastAttacker;
    PlayerRef lastSender;
    int hellos = 0;
    Vector3 received;
    // The sender rule follows from how the tests call: Bob sends "Hit" through his copy of Alice's
    // object, so Anyone must be allowed, while "Hello" is sent by the owner alone.
    void Awake() override {
        declareRemoteCall(*this, "Hit", &Soldier::Hit, RpcSender::Anyone);
        declareRemoteCall(*this, "Hello", &Soldier::Hello, RpcSender::Owner);
    }
    void Hit(float damage, PlayerRef attacker) {
        health -= damage;
        lastAttacker = attacker;
        // Taken from the network and not from the arguments, so a test can compare who sent the
        // call with who was named in it.
        lastSender = Network::of(app())->currentSender();
    }
    void Hello() { ++hellos; }
    // One method serves both directions, so a value added to the writing branch needs its match,
    // in the same order, in the reading one. The copy stores what it reads without moving its
    // transform.
    void OnSerializeNetworkView(NetworkStream& s) override {
        if (s.isWriting()) s.SendNext(transform().position());
        else received = s.ReceiveNext(Vector3::zero());
    }
};

// Records the callback messages the network broadcasts.
struct Listener : Component {
    std::vector<std::string> seen;
    // The names must match the broadcast messages exactly, and each handler's parameters must
    // match what that message carries.
    void Awake() override {
        on("OnJoinedLobby", &Listener::JoinedLobby);
        on("OnJoinedRoom", &Listener::JoinedRoom);
        on("OnPlayerConnected", &Listener::PlayerConnected);
        on("OnPlayerDisconnected", &Listener::PlayerDisconnected);
        on("OnJoinRoomFailed", &Listener::JoinFailed);
    }
    void JoinedLobby() { seen.push_back("lobby"); }
    void JoinedRoom() { seen.push_back("room"); }
    void PlayerConnected(PlayerRef p) { seen.push_back("connected " + p->nickname()); }
    void PlayerDisconnected(PlayerRef p) { seen.push_back("disconnected " + p->nickname()); }
    void JoinFailed(std::string code, std::string why) { seen.push_back("join failed " + code + " " + why); }
    // Compares whole entries. A search within the text would find "connected Bob" inside
    // "disconnected Bob".
    bool has(const std::string& s) const { return std::find(seen.begin(), seen.end(), s) != seen.end(); }
};

// Each App needs the template, since a client builds its own copy of an object that another one
// instantiates.
void registerSoldier(App& app) {
    app.templates().add("Soldier", [](App& a) -> GameObject& {
        GameObject& g = a.createObject("Soldier");
        auto& view = g.AddComponent<NetworkView>();
        auto& s = g.AddComponent<Soldier>();
        // Puts the soldier on the view's list of streamed components, which the position check
        // relies on.
        view.observed.push_back(Ref<Component>(s));
        return g;
    });
}

struct Client {
    // Declared before app, so the directory exists when the App is built with its path and is
    // removed only after the App is gone.
    test::TempDir dir;
    App app;
    Network* net;
    Listener* listener;
    explicit Client(const std::string& name, const std::string& address) : app(test::testOptions(dir.path())) {
        net = &Network::install(app, net::EnetTransport::client());
        net->client().settings().serverAddress = address;
        net->client().setNickname(name);
        registerSoldier(app);
        listener = &app.createObject("listener").AddComponent<Listener>();
        // Comes last, so that the address, name, template and listener are in place before the
        // first callback. The connection is completed during later frames, which is why tests wait
        // for inLobby().
        net->client().connect("v0.0.1");
    }
};

struct NetworkFixture : ::testing::Test {
    std::unique_ptr<server::EmbeddedServer> server;
    // Held by pointer so that the references add() returns stay valid when the vector grows, as
    // when Carol is added after Alice and Bob.
    std::vector<std::unique_ptr<Client>> clients;

    void SetUp() override {
        std::string error;
        server = server::EmbeddedServer::startEnet({}, &error);
        ASSERT_TRUE(server) << error;
    }
    void TearDown() override {
        // The clients go first, while the server they are connected to is still running.
        clients.clear();
        server->stop();
    }
    Client& add(const std::string& name) {
        clients.push_back(std::make_unique<Client>(name, server->address()));
        return *clients.back();
    }
    // Runs frames on every client until `done` holds; false after ten seconds.
    bool pump(const std::function<bool()>& done) {
        // The deadline is real time because real sockets are used; the 0.02 passed to frame() is
        // only the step the App sees. The condition is tested after a round of frames, and the
        // short sleep lets the server work.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            for (auto& c : clients) c->app.frame(0.02f);
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }
    // Each step waits for the one before: both in the lobby, then the room exists, then the joiner
    // enters. It ends only when the creator also counts two players, so tests start with both
    // sides in agreement.
    void joinRoom(Client& creator, Client& joiner) {
        ASSERT_TRUE(pump([&] { return creator.net->client().inLobby() && joiner.net->client().inLobby(); }));
        net::RoomOptions options;
        options.maxPlayers = 4;
        creator.net->client().createRoom("Arena", options);
        ASSERT_TRUE(pump([&] { return creator.net->client().inRoom(); }));
        joiner.net->client().joinRoom("Arena");
        ASSERT_TRUE(pump([&] { return joiner.net->client().inRoom() && creator.net->client().playerList().size() == 2; }));
    }
};

TEST_F(NetworkFixture, CallbacksReachTheScene) {
    Client& a = add("Alice");
    Client& b = add("Bob");
    joinRoom(a, b);
    EXPECT_TRUE(a.listener->has("lobby"));
    EXPECT_TRUE(a.listener->has("room"));
    EXPECT_TRUE(pump([&] { return a.listener->has("connected Bob"); }));
    b.net->client().joinRoom("Nowhere");  // already in a room: refused by the client
    b.net->client().leaveRoom();
    EXPECT_TRUE(pump([&] { return a.listener->has("disconnected Bob") && b.net->client().inLobby(); }))
        << "alice saw: " << ::testing::PrintToString(a.listener->seen) << " bob is " << net::clientStateName(b.net->client().state());
    b.net->client().joinRoom("Nowhere");
    EXPECT_TRUE(pump([&] {
        // rfind with position 0 matches only at the start. The code and reason after the prefix
        // are left open.
        return std::any_of(b.listener->seen.begin(), b.listener->seen.end(), [](auto& s) { return s.rfind("join failed", 0) == 0; });
    }));
}

TEST_F(NetworkFixture, InstantiatedObjectsCallsAndStreams) {
    Client& a = add("Alice");
    Client& b = add("Bob");
    joinRoom(a, b);

    GameObject* mine = a.net->Instantiate("Soldier", {1, 2, 3}, Quaternion::identity());
    ASSERT_NE(mine, nullptr);
    auto* myView = mine->GetComponent<NetworkView>();
    EXPECT_TRUE(myView->isMine());
    // A Ref and not a plain pointer, because it turns false once the object is destroyed, which
    // the last check of this test waits for.
    Ref<GameObject> copy;
    ASSERT_TRUE(pump([&] {
        if (auto* v = b.net->view(myView->viewID)) copy = v->gameObject();
        return static_cast<bool>(copy);
    }));
    auto* copyView = copy->GetComponent<NetworkView>();
    EXPECT_FALSE(copyView->isMine());
    // Each client has its own Player objects, so the owner is compared with the one Bob's client
    // holds for Alice's actor number.
    EXPECT_EQ(copyView->owner(), b.net->client().player(a.net->client().localPlayer()->actorNumber()));
    EXPECT_TRUE(copy->transform().position() == Vector3(1, 2, 3));

    // A call to All runs on both copies; the player argument arrives as each receiver's own object.
    PlayerRef bobSeenByBob = b.net->client().localPlayer();
    copyView->RPC("Hit", net::RpcTarget::All, 30.0f, Value{bobSeenByBob});
    auto* mySoldier = mine->GetComponent<Soldier>();
    auto* copySoldier = copy->GetComponent<Soldier>();
    // 100 - 30 = 70 on both sides; a call that ran twice would leave 40.
    ASSERT_TRUE(pump([&] { return mySoldier->health == 70 && copySoldier->health == 70; }));
    EXPECT_EQ(copySoldier->lastAttacker, bobSeenByBob);
    EXPECT_EQ(mySoldier->lastAttacker, a.net->client().player(bobSeenByBob->actorNumber()));
    // Bob sent the call and also named himself as the attacker, so both must be the same object.
    EXPECT_EQ(mySoldier->lastSender, mySoldier->lastAttacker);

    // Others leaves the sender out.
    myView->RPC("Hello", net::RpcTarget::Others);
    ASSERT_TRUE(pump([&] { return copySoldier->hellos == 1; }));
    // There is no event to wait for when nothing should happen, so Alice gets ten more frames in
    // which a wrong delivery could show up.
    for (int i = 0; i < 10; ++i) a.app.frame(0.02f);
    EXPECT_EQ(mySoldier->hellos, 0);

    // The owner streams its position to the copy.
    mine->transform().setPosition({7, 0, -2});
    ASSERT_TRUE(pump([&] { return copySoldier->received == Vector3(7, 0, -2); }));

    // A call nobody declared is refused on the receiver, counted and logged.
    myView->RPC("NoSuchMethod", net::RpcTarget::Others);
    EXPECT_TRUE(pump([&] { return b.net->refusals().undeclaredCalls == 1; }));
    EXPECT_TRUE(b.app.log().contains(LogLevel::Warning, "refused \"NoSuchMethod\" from player"));

    // Destroying it across the network removes the copy; a copy may not be destroyed by others.
    b.net->Destroy(*copy);
    // Checked without pumping: the refusal is made on Bob's own client, before anything would have
    // to travel.
    EXPECT_TRUE(b.app.log().contains(LogLevel::Error, "not owned by this client"));
    a.net->Destroy(*mine);
    EXPECT_TRUE(pump([&] { return !copy; }));
}

TEST_F(NetworkFixture, ALateJoinerGetsLiveObjectsAndAnOwnersObjectsLeaveWithIt) {
    Client& a = add("Alice");
    Client& b = add("Bob");
    joinRoom(a, b);
    GameObject* mine = a.net->Instantiate("Soldier", {4, 0, 0}, Quaternion::identity());
    // The view id is the same on every client, so it serves to find the copies of Alice's object
    // at Bob and Carol.
    std::int32_t id = mine->GetComponent<NetworkView>()->viewID;
    // Carol is added only after the object was made, so she cannot have seen it being
    // instantiated.
    Client& c = add("Carol");
    ASSERT_TRUE(pump([&] { return c.net->client().inLobby(); }));
    c.net->client().joinRoom("Arena");
    ASSERT_TRUE(pump([&] { return c.net->view(id) != nullptr; }));
    Ref<GameObject> atCarol(c.net->view(id)->gameObject());
    Ref<GameObject> atBob;
    // Bob's copy must be seen to arrive first. Otherwise an empty atBob at the end could mean that
    // it never came.
    ASSERT_TRUE(pump([&] {
        if (auto* v = b.net->view(id)) atBob = v->gameObject();
        return static_cast<bool>(atBob);
    }));
    a.net->client().leaveRoom();
    EXPECT_TRUE(pump([&] { return !atCarol && !atBob; }));
}

TEST_F(NetworkFixture, ANameSetInTheLobbyIsWhatTheRoomShows) {
    // The constructor already connects, so this client does so with an empty name.
    Client& a = add("");
    Client& b = add("Bob");
    ASSERT_TRUE(pump([&] { return a.net->client().inLobby() && b.net->client().inLobby(); }));
    a.net->client().setNickname("Alice");  // typed into the lobby's form after connecting
    net::RoomOptions options;
    a.net->client().createRoom("Arena", options);
    ASSERT_TRUE(pump([&] { return a.net->client().inRoom(); }));
    b.net->client().joinRoom("Arena");
    ASSERT_TRUE(pump([&] { return b.net->client().inRoom() && b.net->client().playerList().size() == 2; }));
    auto players = b.net->client().playerList();
    EXPECT_TRUE(std::any_of(players.begin(), players.end(), [](const PlayerRef& p) { return p->nickname() == "Alice"; }));
}

TEST_F(NetworkFixture, InstantiatingOutsideARoomOrAnUnknownTemplateIsRefused) {
    Client& a = add("Alice");
    // No frames have been run, so the client cannot be in a room yet, and the refusal must come
    // from the call itself.
    EXPECT_EQ(a.net->Instantiate("Soldier", {}, Quaternion::identity()), nullptr);
    EXPECT_TRUE(a.app.log().contains(LogLevel::Error, "not in a room"));
    // Still outside a room, yet the log must name the template, so an unknown name is reported
    // even then.
    EXPECT_EQ(a.net->Instantiate("Tank", {}, Quaternion::identity()), nullptr);
    EXPECT_TRUE(a.app.log().contains(LogLevel::Error, "no such object template"));
}

}  // namespace
}  // namespace bm
