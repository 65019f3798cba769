// The in-room chat across clients: what each receiver lists, for how long, in which colours.
#include <gtest/gtest.h>

#include "frontend/LobbyChat.h"
#include "frontend/RoomChat.h"
#include "match/RoomMultiplayerMenu.h"
#include "match/MatchProtocol.h"
#include "platform/gui/Gui.h"
#include "platform/gui/ui/InputField.h"
#include "platform/input/Input.h"
#include "tests/fixtures/TestApp.h"
#include "tests/fixtures/match/MatchWorld.h"
#include "tests/fixtures/match/SyncFixtures.h"

namespace bm {
namespace {

using namespace match;
using test::MatchClient;
using test::MatchWorld;

// Runs the room chat on a simulated match of two clients and checks what each of them lists, then
// runs the lobby chat alone in a single App. The room tests share a fixture that puts both players
// into one team deathmatch. A line goes out through the sender's own text field, the world is
// stepped so that it can travel, and the receivers' lists are read afterwards. The chat is looked
// up in each client's own App, so the two lists are separate objects and must agree without
// sharing state.
RoomChat* chatOf(MatchClient& c) { return RoomChat::SP(c.app); }

struct InRoomChat : ::testing::Test {
    MatchWorld w{test::syncMap(/*chat=*/true)};
    MatchClient* a = nullptr;
    MatchClient* b = nullptr;

    // Alice enters before Bob, and the labels expected below rest on that: hers carries
    // "(master)", his does not.
    void SetUp() override {
        a = &w.add("Alice");
        b = &w.add("Bob");
        for (MatchClient* c : {a, b}) test::registerSyncContent(c->app);
        w.enter(*a, kModeTeamDeathmatch);
        w.enter(*b, kModeTeamDeathmatch);
        // The room menu that opens on joining holds the focus; the chat is for players who closed it.
        for (MatchClient* c : {a, b}) c->rmm()->isPaused = false;
        w.steps(5);
    }
    // Takes the player's route: fill the field, tap Return, step once. Without the step, a second
    // call would overwrite the text before the first tap was handled.
    void say(MatchClient& c, const std::string& text) {
        chatOf(c)->chattext->setText(text);
        c.app.input().tap(KeyCode::Return);
        w.step();
    }
};

TEST_F(InRoomChat, NineQuickMessagesLeaveTheLastEightEverywhereAndTheSenderSeesHisOwn) {
    // Nine lines meet a limit of eight, so m1 is pushed out and the list runs from m2 to m9.
    for (int i = 1; i <= 9; ++i) say(*a, "m" + std::to_string(i));
    w.steps(10);
    for (MatchClient* c : {a, b}) {
        auto& lines = chatOf(*c)->messages;
        ASSERT_EQ(lines.size(), 8u);
        EXPECT_EQ(lines.front().text, " m2");
        EXPECT_EQ(lines.back().text, " m9");
        EXPECT_EQ(lines.back().name, "  'Alice'(master): ");
    }
    EXPECT_EQ(chatOf(*a)->chattext->text(), "") << "sending empties the field";
}

TEST_F(InRoomChat, ALineDisappearsThirtySecondsAfterItArrivedOnEveryClient) {
    say(*b, "hello");
    // Waiting for both lists first means that the time counted below starts close to the arrival
    // on either client.
    ASSERT_TRUE(w.runUntil([&] { return chatOf(*a)->messages.size() == 1 && chatOf(*b)->messages.size() == 1; }, 1));
    EXPECT_EQ(chatOf(*a)->messages[0].name, "  'Bob': ");
    w.runFor(29.5);
    EXPECT_EQ(chatOf(*a)->messages.size(), 1u);
    EXPECT_EQ(chatOf(*b)->messages.size(), 1u);
    // 29.5 and 0.6 make 30.1 seconds, so the two checks enclose the thirty-second limit from both
    // sides.
    w.runFor(0.6);
    EXPECT_TRUE(chatOf(*a)->messages.empty());
    EXPECT_TRUE(chatOf(*b)->messages.empty());
}

TEST_F(InRoomChat, SenderLabelsTakeTheTeamColour) {
    struct Case {
        const char* team;  // nullptr: the sender has not spawned yet
        Color color;
    } cases[] = {{kTeamBlue, Color::cyan()}, {kTeamRed, Color::red()}, {nullptr, Color::red()}};
    for (const Case& c : cases) {
        if (c.team) a->client().setPlayerProperties(a->client().localPlayer(), {{kPropTeamName, Value{std::string(c.team)}}});
        else a->client().setPlayerProperties(a->client().localPlayer(), {{kPropTeamName, Value{}}});
        w.steps(5);
        say(*a, "hi");
        w.steps(5);
        // The lines of the earlier passes are still listed, so the newest one is taken from the
        // back.
        EXPECT_EQ(chatOf(*b)->messages.back().color, c.color) << (c.team ? c.team : "no team");
    }
}

TEST_F(InRoomChat, AnEmptyTextSendsNothing) {
    say(*a, "");
    w.steps(10);
    EXPECT_TRUE(chatOf(*a)->messages.empty());
    EXPECT_TRUE(chatOf(*b)->messages.empty());
}

TEST_F(InRoomChat, TTakesThePanelOutAndReturnPutsItAway) {
    GameObject* panel = chatOf(*a)->Chatpanel.get();
    a->app.input().tap(KeyCode::T);
    w.step();
    EXPECT_TRUE(panel->activeSelf());
    a->app.input().tap(KeyCode::Return);
    w.step();
    EXPECT_FALSE(panel->activeSelf());
}

TEST_F(InRoomChat, LeavingTheRoomEmptiesTheList) {
    say(*a, "bye");
    ASSERT_TRUE(w.runUntil([&] { return chatOf(*a)->messages.size() == 1; }, 1));
    RoomChat* chat = chatOf(*a);
    // The list holds at most eight lines, so 99 can't be a real size and shows that the subscriber
    // has not run yet.
    std::size_t left = 99;
    bool enabled = true;
    // Looked at when the room client reports the leave, before the lobby replaces the scene.
    Subscription s = a->client().leftRoom.subscribe([&] {
        left = chat->messages.size();
        enabled = chat->enabled();
    });
    a->client().leaveRoom();
    ASSERT_TRUE(w.runUntil([&] { return left != 99; }, 2));
    EXPECT_EQ(left, 0u);
    EXPECT_FALSE(enabled);
}

// The lobby variant without the network: labels are invisible, typing goes through its own row.
TEST(LobbyChat, LabelsAreInvisibleAndTheListKeepsEight) {
    test::TempDir dir;
    App app{test::testOptions(dir.path())};
    auto& chat = app.createObject("Lobby").AddComponent<LobbyChat>();
    for (int i = 0; i < 9; ++i) chat.AddMessage("  'Ann': ", "line " + std::to_string(i));
    ASSERT_EQ(chat.messages.size(), 8u);
    EXPECT_EQ(chat.messages.front().text, "line 1");
    EXPECT_EQ(chat.messages.front().color, Color(0, 0, 0, 0));
    // No frame has run since the lines were added, so the timer still has its full 30 seconds.
    EXPECT_FLOAT_EQ(chat.messages.front().timer, 30);
    app.frame(0.02f);
    bool seen = false;
    for (const DrawEntry& e : app.gui().drawList())
        if (e.kind == DrawKind::Label && e.text == "  'Ann': ") {
            seen = true;
            EXPECT_EQ(e.textColor.a, 0.0f);
        }
    // If the label were not drawn at all, the alpha check in the loop would never run; this
    // catches that.
    EXPECT_TRUE(seen);

    EXPECT_FALSE(chat.isChatting);
    app.input().typeText("t");
    app.frame(0.02f);
    EXPECT_TRUE(chat.isChatting) << "a typed t opens the row";
    app.frame(0.02f);
    EXPECT_TRUE(app.gui().drawList().find(DrawKind::Label, "Say: "));
    EXPECT_EQ(chat.chatInput, "") << "the t that opened the row is not typed into it";
    // A real key press gives both a key and a character. While the row is open the key must not
    // act as a command, and the character must land in the input.
    app.input().tap(KeyCode::T);
    app.input().typeText("t");
    app.frame(0.02f);
    EXPECT_TRUE(chat.isChatting) << "while typing, T is a letter";
    EXPECT_EQ(chat.chatInput, "t");
    app.input().tap(KeyCode::Return);
    app.frame(0.02f);
    EXPECT_FALSE(chat.isChatting) << "Return puts the row away";
}

}  // namespace
}  // namespace bm
