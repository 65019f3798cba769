// Other players see the skins a player wears on his third-person weapons: two game Apps of the
// shipped map in one room of the room server over UDP on loopback. What a peer publishes is
// believed only as far as it names skins of the table.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "content/Content.h"
#include "content/MapDefinition.h"
#include "content/templates/WeaponSkins.h"
#include "match/MatchProtocol.h"
#include "match/RoomMultiplayerMenu.h"
#include "platform/core/App.h"
#include "platform/core/GameObject.h"
#include "platform/net/EnetTransport.h"
#include "platform/net/view/Network.h"
#include "platform/net/view/NetworkView.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/render/MeshRenderer.h"
#include "platform/store/SecureStore.h"
#include "profile/SkinTable.h"
#include "server/RoomServer.h"
#include "tests/fixtures/TestApp.h"

namespace bm::content {
namespace {

std::size_t weaponIndex(const std::string& weapon) { return static_cast<std::size_t>(WeaponSkins::skinnableIndex(weapon)); }

TEST(SharedSkins, TheTextNamesTheWornSkinsAndOnlyKnownOnesAreBelieved) {
    std::vector<int> worn(SkinTable::weapons().size(), 0);
    worn[weaponIndex("AK47")] = 4;
    worn[weaponIndex("DEAGLE")] = 2;
    const std::string text = SharedWeaponSkins::encode(worn);
    EXPECT_EQ(text, "DEAGLE | Skull;AK47 | Lion");
    EXPECT_EQ(SharedWeaponSkins::decode(Value{text}).skins, worn);
    EXPECT_TRUE(SharedWeaponSkins::decode(Value{text}).refused.empty());
    EXPECT_EQ(SharedWeaponSkins::encode(std::vector<int>(worn.size(), 0)), "") << "the default look is not published";

    const std::vector<int> none(worn.size(), 0);
    std::vector<int> sunOnly = none;
    sunOnly[weaponIndex("DEAGLE")] = 1;
    const struct {
        const char* what;
        Value published;
        std::vector<int> shown;
        std::size_t refusals;
    } cases[] = {
        {"nothing published", Value{}, none, 0},
        {"an empty text", Value{std::string()}, none, 0},
        {"a number", Value{std::int32_t{4}}, none, 1},
        {"a name no row has", Value{std::string("AK47 | Gold;DEAGLE | Sun")}, sunOnly, 1},
        {"a name without its weapon", Value{std::string("Lion")}, none, 1},
        {"two skins for one weapon", Value{std::string("DEAGLE | Sun;DEAGLE | Skull")}, sunOnly, 1},
        {"stray separators", Value{std::string(";;DEAGLE | Sun;")}, sunOnly, 0},
        {"a text too long", Value{std::string(SharedWeaponSkins::kMaxTextLength + 1, 'A')}, none, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto d = SharedWeaponSkins::decode(c.published);
        EXPECT_EQ(d.skins, c.shown);
        EXPECT_EQ(d.refused.size(), c.refusals);
    }
}

struct Peer {
    test::TempDir dir;
    App app;
    Network* net = nullptr;
    Subscription joined;
    explicit Peer(std::uint64_t seed) : app(test::testOptions(dir.path(), seed)) {}
    RoomMultiplayerMenu* room() {
        GameObject* g = app.FindWithTag(match::kTagNetwork);
        return g ? g->GetComponent<RoomMultiplayerMenu>() : nullptr;
    }
};

class RemoteSkins : public ::testing::Test {
protected:
    std::unique_ptr<net::Transport> host;
    std::unique_ptr<server::RoomServer> server;
    std::string address;
    std::vector<std::unique_ptr<Peer>> peers;

    void SetUp() override {
        std::string error;
        auto listening = net::EnetTransport::listen("127.0.0.1", 0, 8, &error);
        ASSERT_TRUE(listening) << error;
        address = "127.0.0.1:" + std::to_string(listening->port());
        host = std::move(listening);
        server = std::make_unique<server::RoomServer>(*host, net::steadyClock());
    }
    void TearDown() override { peers.clear(); }

    void step() {
        server->serviceOnce(1);
        for (auto& p : peers) p->app.frame(test::kDt);
    }
    bool runUntil(const std::function<bool()>& done, double seconds = 20) {
        for (double t = 0; t < seconds; t += test::kDt) {
            if (done()) return true;
            step();
        }
        return done();
    }

    // A player wearing `worn` (worn-skin key, skin number) in the shipped map's room, spawned.
    Peer& join(const std::string& nickname, const std::vector<std::pair<std::string, int>>& worn) {
        peers.push_back(std::make_unique<Peer>(peers.size() + 5));
        Peer& peer = *peers.back();
        for (const auto& [key, skin] : worn) peer.app.secureStore().SetInt(key, skin);
        installPhysics(peer.app);
        registerContent(peer.app);
        peer.net = &Network::install(peer.app, net::EnetTransport::client());
        peer.net->client().settings().serverAddress = address;
        peer.net->client().settings().sendRate = 1000;
        peer.net->client().setNickname(nickname);
        // As the lobby does: the room's messages wait for the map from the moment of the join.
        peer.joined = peer.net->client().joinedRoom.subscribe([&peer] { peer.net->client().setMessageQueueRunning(false); });
        peer.net->client().connect(match::kGameVersion);
        EXPECT_TRUE(runUntil([&] { return peer.net->client().inLobby(); }));
        const std::string map = builtInMaps().front().name;
        if (peers.size() == 1) {
            net::RoomOptions options;
            options.customProperties = {{match::kRoomMapName, Value{map}},
                                        {match::kRoomRoundDuration, Value{std::int32_t{300}}},
                                        {match::kRoomGameMode, Value{std::string(match::kModeDeathmatch)}}};
            options.maxPlayers = 4;
            peer.net->client().createRoom("Skins", options);
        } else {
            peer.net->client().joinRoom("Skins");
        }
        EXPECT_TRUE(runUntil([&] { return peer.net->client().inRoom(); }));
        peer.app.LoadScene(map);
        EXPECT_TRUE(runUntil([&] { return peer.room() && peer.room()->started(); }));
        peer.room()->TeamBlueSelect();
        EXPECT_TRUE(runUntil([&] { return peer.room()->Player.get() != nullptr; }));
        return peer;
    }

    GameObject* copyOf(Peer& owner, Peer& viewer) {
        GameObject* own = owner.room() ? owner.room()->Player.get() : nullptr;
        NetworkView* v = own ? own->GetComponent<NetworkView>() : nullptr;
        NetworkView* copy = v ? viewer.net->view(v->viewID) : nullptr;
        return copy ? &copy->gameObject() : nullptr;
    }

    // The texture the copy's third-person `weapon` shows, as a skin number of the viewer's lists
    // (-1 for a texture of no list).
    static int shownSkin(Peer& viewer, GameObject& copy, const std::string& weapon) {
        GameObject* holder = nullptr;
        copy.visitMutable([&](GameObject& g) {
            if (g.name() == "ThirdPersonWeapons") holder = &g;
            return !holder;
        });
        if (!holder) return -2;
        const std::size_t index = weaponIndex(weapon);
        const auto& list = WeaponSkins::of(viewer.app).textures(index);
        for (MeshRenderer* r : holder->GetComponentsInChildren<MeshRenderer>(true)) {
            if (r->gameObject().parent()->name() != weapon || r->gameObject().name() != "Receiver") continue;
            for (std::size_t n = 0; n < list.size(); ++n)
                if (r->material && r->material->mainTexture == list[n]) return static_cast<int>(n);
            return -1;
        }
        return -2;
    }
};

TEST_F(RemoteSkins, AnotherPlayersCopyShowsTheSkinsHeWearsAndNothingHeCannotWear) {
    Peer& wearer = join("Wearer", {{"AK47", 4}, {"Deagle", 1}});
    // He joins after the skins were published: his copy shows them from its first frame.
    Peer& viewer = join("Viewer", {{"AK47", 2}});
    ASSERT_TRUE(runUntil([&] { return copyOf(wearer, viewer) != nullptr; }));
    GameObject& copy = *copyOf(wearer, viewer);
    EXPECT_EQ(shownSkin(viewer, copy, "AK47"), 4) << "the wearer's skin, not the viewer's own";
    EXPECT_EQ(shownSkin(viewer, copy, "DEAGLE"), 1);
    EXPECT_EQ(shownSkin(viewer, copy, "M4V1"), 0);
    // The viewer's own worn skins stay off the wearer's weapons, and his own copy at the wearer's
    // shows them.
    ASSERT_TRUE(runUntil([&] { return copyOf(viewer, wearer) != nullptr; }));
    EXPECT_TRUE(runUntil([&] { return shownSkin(wearer, *copyOf(viewer, wearer), "AK47") == 2; }));

    // A skin changed during the match shows on the copy.
    wearer.app.secureStore().SetInt("Deagle", 2);
    EXPECT_TRUE(runUntil([&] { return shownSkin(viewer, copy, "DEAGLE") == 2; }));

    // A peer that publishes what no skin row has: those weapons keep their default look, and
    // each refusal is counted against him.
    const auto before = viewer.net->refusals().badValues;
    wearer.net->client().setPlayerProperties(wearer.net->client().localPlayer(),
                                             {{match::kPropWeaponSkins, Value{std::string("AK47 | Gold;DEAGLE | Sun;DEAGLE | Skull")}}});
    EXPECT_TRUE(runUntil([&] { return shownSkin(viewer, copy, "DEAGLE") == 1; }));
    EXPECT_EQ(shownSkin(viewer, copy, "AK47"), 0);
    EXPECT_EQ(viewer.net->refusals().badValues, before + 2);
    wearer.net->client().setPlayerProperties(wearer.net->client().localPlayer(), {{match::kPropWeaponSkins, Value{std::int32_t{7}}}});
    EXPECT_TRUE(runUntil([&] { return shownSkin(viewer, copy, "DEAGLE") == 0; }));
    EXPECT_EQ(viewer.net->refusals().badValues, before + 3);
}

}  // namespace
}  // namespace bm::content
