// The kill feed: colours per mode and team, the five-line limit, the 30-second life of a line,
// announcements that reach every client, and where the lines are drawn.
#include <gtest/gtest.h>

#include "match/RoomMultiplayerMenu.h"
#include "match/KillFeed.h"
#include "platform/gui/Gui.h"
#include "platform/gui/TextContrast.h"
#include "tests/fixtures/match/MatchWorld.h"

namespace bm {
namespace {

using namespace match;
using test::MatchClient;
using test::MatchWorld;
using test::sameColor;

// Pushes messages into a match client's kill feed and checks both the stored lines and the labels
// drawn from them. The first cases call networkAddMessage directly on one client; the last goes
// through the join buttons with two clients and looks for the same line in both feeds. The direct
// cases clear the feed after entering the room, so they start from a known count. The world is
// stepped between adding a line and looking at the draw list, because labels appear there only
// once a frame has drawn them.
TEST(KillFeed, ColoursFollowTheModeAndTheKillersTeam) {
    struct Case {
        const char* mode;
        const char* team;
        Color killer, killed;
    };
    // In TDM the killer takes his own team's colour and the killed player the other one, so "Team
    // Blue" gives cyan then red. Without a team both are white. DM gives cyan for both, whether a
    // team is passed or not.
    for (auto c : {Case{"TDM", "Team Blue", Color::cyan(), Color::red()},
                   Case{"TDM", "Team Red", Color::red(), Color::cyan()},
                   Case{"TDM", "", Color::white(), Color::white()},
                   Case{"DM", "Team Blue", Color::cyan(), Color::cyan()},
                   Case{"DM", "", Color::cyan(), Color::cyan()}}) {
        MatchWorld w;
        MatchClient& a = w.add("Alice");
        w.enter(a, c.mode, 600);
        KillFeed* feed = a.feed();
        // Entering the room may already have added lines, and the checks below need ours to be the
        // only one.
        feed->lines.clear();
        feed->networkAddMessage("Alice", "Bob", "killed", c.team);
        ASSERT_EQ(feed->lines.size(), 1u);
        const KillFeedLine& line = feed->lines.front();
        EXPECT_TRUE(sameColor(line.killerColor, c.killer)) << c.mode << " " << c.team;
        EXPECT_TRUE(sameColor(line.killedColor, c.killed)) << c.mode << " " << c.team;
        // Read before the world is stepped, while the timer still holds exactly its starting
        // value.
        EXPECT_EQ(line.timer, 30.0f);

        w.steps(2);
        const DrawList& d = a.app.gui().drawList();
        // The feed's labels, not the room menu's player list (which names Alice too).
        const Rect list = RoomMultiplayerMenu::playerListRect(1280, 720);
        auto feedLabel = [&](const std::string& text) -> const DrawEntry* {
            for (const DrawEntry* e : d.findAll(DrawKind::Label, text))
                if (!list.Contains(e->screenRect.center())) return e;
            return nullptr;
        };
        const DrawEntry* killer = feedLabel("Alice");
        const DrawEntry* middle = feedLabel("killed");
        const DrawEntry* killed = feedLabel("Bob");
        // Ends the test here if a label is missing, since the checks below follow all three
        // pointers.
        ASSERT_TRUE(killer && middle && killed);
        // The team's colour, lightened where it is too dark to read on the line's box.
        EXPECT_TRUE(sameColor(killer->color, readableOnDark(c.killer)));
        EXPECT_TRUE(sameColor(killed->color, readableOnDark(c.killed)));
        // The middle text keeps one light grey, whatever the mode or team.
        EXPECT_TRUE(sameColor(middle->color, Color(0.85f, 0.85f, 0.85f, 1)));
        EXPECT_LT(killer->rect.x, middle->rect.x);
        EXPECT_LT(middle->rect.x, killed->rect.x);
        // Right-aligned in the area at the top right from y = 85, at least 420 wide.
        const float W = 1280;
        // With W at 1280, the killer's name may start no further left than x = 860, and the killed
        // name must end by 1280.
        EXPECT_GE(killer->rect.x, W - 420.0f);
        EXPECT_LE(killed->rect.x + killed->rect.width, W);
        EXPECT_GE(killer->rect.y, 85);
    }
}

// In an 800 x 600 window, a line with names as long as the lobby allows stays on one line inside
// the screen: it used to wrap into two.
TEST(KillFeed, LongLinesStayOnOneLineInASmallWindow) {
    MatchWorld w;
    MatchClient& a = w.add("Alice");
    w.enter(a, kModeTeamDeathmatch, 600);
    a.app.screen().width = 800;
    a.app.screen().height = 600;
    KillFeed* feed = a.feed();
    feed->lines.clear();
    // Fifteen characters is the most the lobby's name field takes, and m is a wide letter, so the
    // row comes out about as wide as it can.
    const std::string longName(15, 'm');
    feed->networkAddMessage(longName, "", "joined Team Blue", "");
    feed->networkAddMessage(longName, "Player_12345678", "killed", kTeamBlue);
    w.steps(2);
    const DrawList& d = a.app.gui().drawList();
    for (const char* middleText : {"joined Team Blue", "killed"}) {
        const DrawEntry* middle = d.find(DrawKind::Label, middleText);
        ASSERT_TRUE(middle) << d.describe();
        int inRow = 0;
        for (const DrawEntry* e : d.findAll(DrawKind::Label, longName)) {
            // Both messages carry the long name, so two labels are found. Only the one whose
            // centre is within one unit of the middle text's height on screen belongs to this row.
            if (std::abs(e->rect.center().y - middle->rect.center().y) > 1.0f) continue;
            ++inRow;
            EXPECT_EQ(e->rect.height, middle->rect.height) << "one line high";
            EXPECT_GE(e->screenRect.x, 0.0f);
        }
        // Without this count, the loop would pass even if the name were not drawn beside its text.
        EXPECT_EQ(inRow, 1) << middleText << "\n" << d.describe();
        EXPECT_LE(middle->screenRect.xMax(), 800.0f);
        // A name and a middle text that both wrapped could still be equally high, so the height is
        // also bounded on its own.
        EXPECT_LT(middle->rect.height, 30.0f) << middleText << " wraps";
    }
}

TEST(KillFeed, ASixthLinePushesOutTheOldestAndNoLineOutlivesThirtySeconds) {
    MatchWorld w;
    MatchClient& a = w.add("Alice");
    w.enter(a, kModeTeamDeathmatch, 600);
    KillFeed* feed = a.feed();
    feed->lines.clear();
    // P1 to P6 are added with room for five: P1 drops off the front, P2 becomes the oldest and P6
    // is last.
    for (int i = 1; i <= 6; ++i) feed->networkAddMessage("P" + std::to_string(i), "", "connected", "");
    ASSERT_EQ(feed->lines.size(), 5u);
    EXPECT_EQ(feed->lines.front().killer, "P2");
    EXPECT_EQ(feed->lines.back().killer, "P6");
    // The two runs stop on either side of the limit, at 29.9 and about 30.1 seconds. All the lines
    // were added without a step between them, so they expire together.
    w.runFor(29.9);
    EXPECT_EQ(feed->lines.size(), 5u);
    w.runFor(0.2);
    EXPECT_TRUE(feed->lines.empty());
}

TEST(KillFeed, JoinsAreAnnouncedOnEveryClient) {
    for (const char* mode : {"TDM", "DM"}) {
        MatchWorld w;
        MatchClient& a = w.add("Alice");
        MatchClient& b = w.add("Bob");
        w.enter(a, mode, 600);
        w.enter(b, mode);
        // Each mode has its own way in, and the text expected below ends with the team's name or
        // with kJoinedBattle to match.
        if (std::string(mode) == kModeTeamDeathmatch) b.rmm()->TeamRedSelect();
        else b.rmm()->JoinButton();
        std::string expected = std::string("joined ") + (std::string(mode) == kModeTeamDeathmatch ? kTeamRed : kJoinedBattle);
        w.steps(2);
        // Asked only after two steps, so that the join has had frames to make its call. The skip
        // leaves the whole test, including a mode not yet tried.
        if (test::sceneViewCallsRefused(b)) GTEST_SKIP() << test::kSceneViewsRefused;
        for (MatchClient* c : {&a, &b}) {
            ASSERT_TRUE(w.runUntil([&] {
                for (auto& line : c->feed()->lines)
                    if (line.killer == "Bob" && line.middleText == expected && line.killed.empty()) return true;
                return false;
            }, 2)) << mode << " on " << c->name() << [&] {
                // Runs only when the wait fails, and prints that client's feed followed by its
                // log.
                std::string out;
                for (auto& line : c->feed()->lines) out += line.killer + "|" + line.middleText + "\n";
                for (auto& l : c->app.log().lines()) out += l.text + "\n";
                return out;
            }();
        }
        // Only Alice's feed is searched, as she was already in the room when Bob entered.
        bool connected = false;
        for (auto& line : a.feed()->lines) connected |= line.killer == "Bob" && line.middleText == "connected";
        EXPECT_TRUE(connected) << "the room join is announced";
    }
}

}  // namespace
}  // namespace bm
