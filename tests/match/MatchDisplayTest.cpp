// The room's display, scoreboard, health box and hit marker, read back from the draw list.
#include <gtest/gtest.h>

#include "match/PlayerDamage.h"
#include "match/RoomMultiplayerMenu.h"
#include "platform/gui/Gui.h"
#include "platform/gui/TextContrast.h"
#include "tests/fixtures/match/MatchWorld.h"

namespace bm {
namespace {

using namespace match;
using test::MatchClient;
using test::MatchWorld;
using test::sameColor;

constexpr int W = 1280;
constexpr int H = 720;

void expectRect(const DrawEntry* e, float x, float y, float w, float h) {
    ASSERT_TRUE(e);
    EXPECT_EQ(e->rect.x, x) << e->text;
    EXPECT_EQ(e->rect.y, y) << e->text;
    EXPECT_EQ(e->rect.width, w) << e->text;
    EXPECT_EQ(e->rect.height, h) << e->text;
}

// A player's row of the scoreboard in the in-room menu's list (the kill feed shows names too).
const DrawEntry* scoreboardRow(const DrawList& d, const std::string& name) {
    const Rect list = RoomMultiplayerMenu::playerListRect(W, H);
    for (const DrawEntry* e : d.findAll(DrawKind::Label, name))
        if (list.Contains(e->screenRect.center())) return e;
    return nullptr;
}

TEST(RoundClockText, SecondsLeftRoundUpAndMinutesWrapAtAnHour) {
    struct Case {
        float left;
        const char* text;
    };
    for (auto c : {Case{599.2f, "10:00"}, Case{61.5f, "01:02"}, Case{0.0f, "00:00"}, Case{3600.0f, "00:00"},
                   Case{500.0f, "08:20"}, Case{59.01f, "01:00"}, Case{3661.0f, "01:01"}})
        EXPECT_EQ(RoomMultiplayerMenu::clockText(c.left), c.text) << c.left;
}

TEST(RoomDisplay, TeamDeathmatchBarsClockMenuWindowAndHealthBox) {
    MatchWorld w;
    MatchClient& a = w.add("Alice");
    w.enter(a, kModeTeamDeathmatch, 3600);
    w.steps(2);
    const DrawList& d = a.app.gui().drawList();
    expectRect(d.find(DrawKind::Box, "00:00"), W / 2 - 50, 45, 100, 30);  // an hour shows 00:00

    // The player list: a box between the team buttons and the Resume row, centred.
    const DrawEntry* list = d.find(DrawKind::Box, "Room: Arena | Game Mode: TDM");
    const Rect at = RoomMultiplayerMenu::playerListRect(W, H);
    expectRect(list, at.x, at.y, at.width, at.height);
    EXPECT_GE(at.x, 0.0f);
    EXPECT_LE(at.xMax(), static_cast<float>(W));
    const DrawEntry* blue = d.find(DrawKind::Label, "Team Blue:");
    ASSERT_TRUE(blue);
    // Cyan reads on the bar's dark box as it is; red is lightened until it does.
    EXPECT_TRUE(sameColor(blue->color, Color::cyan()));
    const Rect blueBar = RoomMultiplayerMenu::teamBarRect(W, 1), redBar = RoomMultiplayerMenu::teamBarRect(W, 2);
    EXPECT_TRUE(blueBar.Contains(blue->rect.center()));
    const DrawEntry* red = d.find(DrawKind::Label, "Team Red:");
    ASSERT_TRUE(red);
    EXPECT_TRUE(sameColor(red->color, readableOnDark(Color::red())));
    EXPECT_GT(red->color.r, red->color.g);
    EXPECT_TRUE(redBar.Contains(red->rect.center()));
    // The bars are "box" groups of 200 x 30, either side of the clock at any width.
    int bars = 0;
    for (auto& e : d)
        if (e.kind == DrawKind::Box && (e.rect == blueBar || e.rect == redBar)) ++bars;
    EXPECT_EQ(bars, 2) << d.describe();
    for (int width : {800, 1280, 3840}) {
        const Rect clock(static_cast<float>(width / 2 - 50), 45, 100, 30);
        const Rect left = RoomMultiplayerMenu::teamBarRect(width, 1), right = RoomMultiplayerMenu::teamBarRect(width, 2);
        EXPECT_LT(left.xMax(), clock.x) << width;
        EXPECT_GT(right.x, clock.xMax()) << width;
        EXPECT_GE(left.x, 0.0f) << width;
    }
    EXPECT_EQ(d.find(DrawKind::Box, "Leading Player: Alice"), nullptr);

    // The spectator's own scoreboard row is yellow and shows the ping written in the first frame.
    const DrawEntry* own = scoreboardRow(d, "Alice");
    ASSERT_TRUE(own);
    EXPECT_TRUE(sameColor(own->color, Color::yellow()));
    EXPECT_TRUE(d.find(DrawKind::Label, "- Spectators -"));
    EXPECT_TRUE(d.findContaining(DrawKind::Label, "Ping: "));

    a.rmm()->TeamBlueSelect();
    w.steps(3);
    const DrawEntry* hp = d.find(DrawKind::Box, "HP | 100");
    expectRect(hp, W - 220, H - 55, 100, 45);
    EXPECT_FLOAT_EQ(hp->color.a, 1.0f);
    EXPECT_EQ(hp->depth, 10);
    const DrawEntry* overlay = nullptr;
    for (auto& e : d)
        if (e.kind == DrawKind::Texture && e.image == test::kBloodyScreen) overlay = &e;
    expectRect(overlay, 0, 0, W, H);
    EXPECT_EQ(d.find(DrawKind::Box, "Room: Arena | Game Mode: TDM"), nullptr) << "the team choice closed the menu";

    // The health box truncates toward zero.
    auto* damage = a.rmm()->Player->GetComponent<PlayerDamage>();
    damage->currentHp = 37.9f;
    w.step();
    EXPECT_TRUE(d.find(DrawKind::Box, "HP | 37"));
}

TEST(RoomDisplay, DeathmatchLeaderAndScoreboardOfPlayersStillLoading) {
    MatchWorld w;
    MatchClient& a = w.add("Alice");
    MatchClient& b = w.add("Bob");
    MatchClient& twin = w.add("Alice");
    w.enter(a, kModeDeathmatch, 600);
    w.joinRoom(b);  // Bob is still loading the map: none of his properties are set
    w.enter(twin, kModeDeathmatch);
    a.rmm()->JoinButton();
    a.rmm()->isPaused = true;
    w.steps(5);
    const DrawList& d = a.app.gui().drawList();
    expectRect(d.find(DrawKind::Box, "Leading Player: Alice"), W / 2 - 150, 80, 300, 30);
    EXPECT_EQ(d.find(DrawKind::Label, "Team Blue:"), nullptr);
    EXPECT_TRUE(d.find(DrawKind::Label, "All Players"));
    EXPECT_TRUE(sameColor(d.find(DrawKind::Label, "All Players")->color, Color::green()));

    // Bob's row shows what is known: his name, no counts, no ping.
    const DrawEntry* bob = scoreboardRow(d, "Bob");
    ASSERT_TRUE(bob);
    EXPECT_TRUE(sameColor(bob->color, Color::white()));
    EXPECT_EQ(d.findAll(DrawKind::Label, "Kills: -").size(), 1u);
    EXPECT_EQ(d.findAll(DrawKind::Label, "Deaths: -").size(), 1u);
    EXPECT_EQ(d.findAll(DrawKind::Label, "Kills: 0").size(), 1u) << "Alice plays; her twin is a spectator";
    // Two players named Alice: both rows are yellow.
    std::vector<const DrawEntry*> alices;
    for (const DrawEntry* e : d.findAll(DrawKind::Label, "Alice"))
        if (RoomMultiplayerMenu::playerListRect(W, H).Contains(e->screenRect.center())) alices.push_back(e);
    ASSERT_EQ(alices.size(), 2u);
    for (auto* e : alices) EXPECT_TRUE(sameColor(e->color, Color::yellow()));
    // Kills 150, Deaths 115 wide labels in the player row.
    const DrawEntry* kills = d.find(DrawKind::Label, "Kills: 0");
    EXPECT_EQ(kills->rect.width, 115);
    EXPECT_EQ(alices[0]->rect.width == 150 || alices[1]->rect.width == 150, true);
    EXPECT_EQ(d.findAll(DrawKind::Label, "Ping: " + std::to_string(a.client().roundTripTime())).empty(), false);
    // Only Alice and her twin have written a ping.
    std::size_t pings = 0;
    for (auto& e : d)
        if (e.kind == DrawKind::Label && e.text.rfind("Ping: ", 0) == 0) ++pings;
    EXPECT_EQ(pings, 2u);
}

TEST(RoomDisplay, TheHitMarkerIsCentredAndShownOnAHit) {
    MatchWorld w;
    MatchClient& a = w.add("Alice");
    MatchClient& b = w.add("Bob");
    w.enter(a, kModeDeathmatch, 600);
    w.enter(b, kModeDeathmatch);
    a.rmm()->JoinButton();
    b.rmm()->JoinButton();
    ASSERT_TRUE(w.waitForCopies());
    w.steps(3);
    GameObject* copy = w.playerObject(b, a);
    copy->children().front()->SendMessageUpwards(kMsgApplyDamage, Value{10});
    w.step();
    const DrawEntry* marker = nullptr;
    for (auto& e : a.app.gui().drawList())
        if (e.kind == DrawKind::Texture && e.image == test::kHitMark) marker = &e;
    expectRect(marker, W / 2 - 13, H / 2 - 13, 26, 26);
    EXPECT_GT(marker->color.a, 1.0f) << "the marker starts above full opacity and fades";
    w.runFor(3);
    for (auto& e : a.app.gui().drawList())
        if (e.kind == DrawKind::Texture && e.image == test::kHitMark) { EXPECT_LT(e.color.a, 0.01f); }
}

TEST(RoomDisplay, TheResultLineIsCentred) {
    MatchWorld w;
    MatchClient& a = w.add("Alice");
    w.enter(a, kModeTeamDeathmatch, 5);
    ASSERT_TRUE(w.runUntil([&] { return a.rmm()->roundEnded; }, 7));
    w.step();
    expectRect(a.app.gui().drawList().find(DrawKind::Box, "Draw... Restarting"), W / 2 - 200, H / 2 - 100, 400, 30);
}

}  // namespace
}  // namespace bm
