// The lobby: the player's name, the two text fields, the create-room form and its options as the
// server and a second client see them, and joining a listed room.
#include <gtest/gtest.h>

#include "match/ConnectMenu.h"
#include "match/MatchValues.h"
#include "platform/gui/Gui.h"
#include "platform/input/Input.h"
#include "platform/store/SecureStore.h"
#include "tests/fixtures/match/MatchWorld.h"

namespace bm {
namespace {

using namespace match;
using test::MatchClient;
using test::MatchWorld;

// Opens a ConnectMenu on a client, works it through its fields, clicks and typed text, and checks
// the menu, the draw list, the secure store or the joined room. open waits until the menu is in
// the lobby with its room list loaded. entry and click then work on what was last drawn, so a
// field changed by hand needs steps before they can see the result. click adds two steps of its
// own, so its effect can be checked at once.
struct Lobby : ::testing::Test {
    MatchWorld w;

    ConnectMenu& open(MatchClient& c, int maps = 1) {
        auto& menu = c.app.createObject("LobbyController").AddComponent<ConnectMenu>();
        // The first map is the scene the tests can load; further ones are only names, so three
        // maps give kMapScene, Map1 and Map2.
        for (int i = 0; i < maps; ++i) menu.allMaps.push_back({i == 0 ? test::kMapScene : "Map" + std::to_string(i), {}});
        // EXPECT rather than ASSERT, because a gtest ASSERT cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(w.runUntil([&] { return menu.started() && c.client().inLobby() && !menu.refreshingRooms; }, 5));
        w.steps(2);
        return menu;
    }
    // Gives null when no such element was drawn.
    const DrawEntry* entry(MatchClient& c, DrawKind kind, std::string_view text) {
        return c.app.gui().drawList().find(kind, text);
    }
    void click(MatchClient& c, std::string_view button) {
        const DrawEntry* e = entry(c, DrawKind::Button, button);
        // A failure here leaves only click, not the calling test, which carries on with its next
        // line.
        ASSERT_TRUE(e) << c.app.gui().drawList().describe();
        c.app.input().click(e->screenRect.center());
        w.steps(2);
    }
    // Accepts the prefix followed by a number from 111 to 998: "Player 111" passes, "Player 999"
    // does not. rfind at position 0 matches only at the start of the string. If no number follows,
    // stoi throws and gtest reports the test as failed.
    static bool randomName(const std::string& s, const std::string& prefix) {
        if (s.rfind(prefix, 0) != 0) return false;
        const int n = std::stoi(s.substr(prefix.size()));
        return n >= 111 && n <= 998;
    }
};

TEST_F(Lobby, TheNameFieldShowsARandomNameOrTheStoredOne) {
    MatchClient& a = w.add("Alice");
    ConnectMenu& menu = open(a);
    EXPECT_TRUE(randomName(menu.playerName, "Player ")) << menu.playerName;
    EXPECT_TRUE(randomName(menu.newRoomName, "Room Name ")) << menu.newRoomName;
    const DrawEntry* field = a.app.gui().drawList().findAll(DrawKind::TextField).front();
    EXPECT_EQ(field->text, menu.playerName);
    EXPECT_EQ(menu.maxPlayers, 12);
    EXPECT_EQ(menu.gameMode, kModeTeamDeathmatch);
    EXPECT_EQ(menu.roundDuration, 600);
    EXPECT_TRUE(a.app.log().contains(LogLevel::Info, "We connected to Photon Cloud"));
    EXPECT_TRUE(a.app.log().contains(LogLevel::Info, "Joined master server"));

    MatchClient& b = w.add("Bob");
    // Stored before the menu is opened, so that the name is there when the menu starts.
    b.app.secureStore().SetString(ConnectMenu::kPlayerNameKey, "Old Name");
    EXPECT_EQ(open(b).playerName, "Old Name");
}

TEST_F(Lobby, BlanksBecomeARandomNameOnCreateRoomAndAreStored) {
    MatchClient& a = w.add("Alice");
    ConnectMenu& menu = open(a);
    // Blanks rather than an empty string: the name has characters but must still count as missing.
    // The store must then hold the replacement, not the blanks.
    menu.playerName = "   ";
    w.steps(2);
    click(a, "Create Room");
    EXPECT_TRUE(menu.createRoom);
    EXPECT_TRUE(randomName(menu.playerName, "Player ")) << menu.playerName;
    EXPECT_EQ(a.app.secureStore().GetString(ConnectMenu::kPlayerNameKey), menu.playerName);
}

TEST_F(Lobby, ASixteenthCharacterCannotBeTyped) {
    MatchClient& a = w.add("Alice");
    ConnectMenu& menu = open(a);
    // The first pass types into the player name, the second into the room name of the create-room
    // form. In both, the wanted field is the first one drawn.
    for (bool form : {false, true}) {
        menu.createRoom = form;
        (form ? menu.newRoomName : menu.playerName).clear();
        w.steps(2);
        const DrawEntry* field = a.app.gui().drawList().findAll(DrawKind::TextField).front();
        // The click gives the field the focus, without which the typed text would have nowhere to
        // go.
        a.app.input().click(field->screenRect.center());
        w.steps(2);
        // Sixteen letters, a to p; the p must be dropped.
        a.app.input().typeText("abcdefghijklmnop");
        w.steps(2);
        EXPECT_EQ(form ? menu.newRoomName : menu.playerName, "abcdefghijklmno") << (form ? "room name" : "player name");
    }
}

TEST_F(Lobby, WithOneMapBothArrowsAreDisabled) {
    MatchClient& a = w.add("Alice");
    for (int maps : {1, 3}) {
        ConnectMenu& menu = open(a, maps);
        menu.createRoom = true;
        w.steps(2);
        // The first map is selected on opening, so there is nothing before it even with three
        // maps, while the other arrow works as soon as a second map exists.
        EXPECT_FALSE(entry(a, DrawKind::Button, "<")->enabled);
        EXPECT_EQ(entry(a, DrawKind::Button, ">")->enabled, maps > 1);
        // The next pass opens a new menu on the same client. The old one must be gone by then, or
        // its arrows could be found instead.
        a.app.Destroy(menu.gameObject());
        w.steps(1);
    }
}

TEST_F(Lobby, ACreatedRoomCarriesTheOptionsAndAJoinLoadsItsMap) {
    MatchClient& a = w.add("Alice");
    MatchClient& b = w.add("Bob");
    ConnectMenu& menuA = open(a);
    ConnectMenu& menuB = open(b);
    EXPECT_TRUE(entry(b, DrawKind::Label, "No rooms created..."));

    menuA.newRoomName = "Arena";
    menuA.playerName = "Alice";
    // This click opens the form that holds the buttons clicked next, so it has to come first. The
    // round duration is left alone and keeps its default of 600.
    click(a, "Create Room");
    click(a, "Deathmatch");
    click(a, "30");
    click(a, "Continue");
    ASSERT_TRUE(w.runUntil([&] { return a.client().inRoom(); }, 3));
    const net::CurrentRoom* room = a.client().room();
    EXPECT_EQ(room->name, "Arena");
    // The comparison covers the type as well as the value: strings for map and mode, a 32-bit
    // integer for the duration.
    EXPECT_EQ(room->properties.at(kRoomMapName), Value{std::string(test::kMapScene)});
    EXPECT_EQ(room->properties.at(kRoomRoundDuration), Value{std::int32_t{600}});
    EXPECT_EQ(room->properties.at(kRoomGameMode), Value{std::string(kModeDeathmatch)});
    EXPECT_EQ(room->properties.size(), 3u);
    // Compared as a vector, so the order of the keys counts too.
    EXPECT_EQ(room->propsListedInLobby, (std::vector<std::string>{kRoomMapName, kRoomRoundDuration, kRoomGameMode}));
    EXPECT_EQ(room->maxPlayers, 30);
    EXPECT_TRUE(room->isVisible);
    EXPECT_TRUE(room->isOpen);
    EXPECT_TRUE(a.app.log().contains(LogLevel::Info, "Joined room: Arena"));

    ASSERT_TRUE(w.runUntil([&] { return menuB.allRooms.size() == 1; }, 3));
    w.steps(2);
    EXPECT_TRUE(entry(b, DrawKind::Label, "Arena"));
    EXPECT_TRUE(entry(b, DrawKind::Label, test::kMapScene));
    // One player, Alice, out of the thirty chosen in the form.
    EXPECT_TRUE(entry(b, DrawKind::Label, "1/30")) << b.app.gui().drawList().describe();

    menuB.playerName = "Bob";
    click(b, "Join Room");
    // Joining stores the name just as creating a room does.
    EXPECT_EQ(b.app.secureStore().GetString(ConnectMenu::kPlayerNameKey), "Bob");
    ASSERT_TRUE(w.runUntil([&] { return b.app.sceneName() == test::kMapScene; }, 5));
    w.steps(3);
    EXPECT_TRUE(b.app.log().contains(LogLevel::Info, "Loading complete"));
    // Waiting for two players also makes sure that index 1 exists below.
    ASSERT_TRUE(w.runUntil([&] { return a.client().playerList().size() == 2; }, 3));
    EXPECT_EQ(a.client().playerList()[1]->nickname(), "Bob");
}

}  // namespace
}  // namespace bm
