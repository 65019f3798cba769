// A person's run through the game, scripted through injected input only: under Xvfb in the real
// window with screenshots checked and kept (in the build's screenshots folder), and headless.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>

#include "content/Content.h"
#include "content/scenes/MapScene.h"
#include "match/MatchProtocol.h"
#include "match/RoomMultiplayerMenu.h"
#include "platform/core/GameObject.h"
#include "platform/gui/ui/Canvas.h"
#include "platform/net/view/Network.h"
#include "profile/PendingBonuses.h"
#include "tests/content/window/PlayThrough.h"

namespace bm::test {
namespace {

std::string artefactsDir() {
    const char* dir = std::getenv("BM_SCREENSHOTS_DIR");
    return dir && *dir ? dir : "screenshots";
}

RoomMultiplayerMenu* room(App& app) {
    GameObject* g = app.FindWithTag(match::kTagNetwork);
    return g ? g->GetComponent<RoomMultiplayerMenu>() : nullptr;
}

int localKills(App& app) {
    Network* n = Network::of(app);
    PlayerRef me = n ? n->client().localPlayer() : PlayerRef();
    if (!me) return 0;
    auto k = valueAs<int>(me->property(match::kPropKills));
    return k ? *k : 0;
}

// Clicks a UI button by its object's name, on whatever canvas it lies.
bool clickObject(PlayThrough& p, const std::string& name) {
    GameObject* g = p.app().Find(name);
    if (!g || !g->activeInHierarchy()) return false;
    Canvas* c = g->GetComponentInParent<Canvas>();
    if (!c) return false;
    Rect r = c->screenRectOf(*g);
    if (r.width <= 0) return false;
    p.app().input().click(r.center());
    p.frame();
    return true;
}

// From the lobby into the bots' team-deathmatch room, on team red, until the HUD shows.
void joinBotsRoom(PlayThrough& p, const std::string& shotPrefix) {
    App& app = p.app();
    ASSERT_TRUE(p.until([&] { return !p.botRoom().empty(); }, 60)) << "the host bot never created its room";
    const std::string roomName = p.botRoom();
    ASSERT_TRUE(p.until([&] { return p.drew(DrawKind::Label, roomName); }, 30))
        << "the lobby never listed " << roomName << "\n" << p.drawList().describe();
    Bitmap lobby = p.screenshot(shotPrefix + "lobby");
    // The room row's "Join Room" button: the one closest in height to the room's name.
    const DrawEntry* label = p.drawList().find(DrawKind::Label, roomName);
    const DrawEntry* join = nullptr;
    for (const DrawEntry* b : p.drawList().findAll(DrawKind::Button, "Join Room"))
        if (!join || std::abs(b->screenRect.center().y - label->screenRect.center().y) <
                         std::abs(join->screenRect.center().y - label->screenRect.center().y))
            join = b;
    ASSERT_NE(join, nullptr);
    app.input().click(join->screenRect.center());

    ASSERT_TRUE(p.until([&] {
        GameObject* red = app.Find(content::kTeamRedButton);
        return red && red->activeInHierarchy() && room(app) && room(app)->started();
    }, 60)) << "no team choice after joining; scene " << app.sceneName();
    p.frames(5);
    Bitmap choice = p.screenshot(shotPrefix + "team-choice");
    ASSERT_TRUE(clickObject(p, content::kTeamRedButton));
    ASSERT_TRUE(p.until([&] { return room(app)->Player && p.drewContaining("HP | "); }, 30)) << p.drawList().describe();
    p.frames(25);
    Bitmap hud = p.screenshot(shotPrefix + "hud");

    // The HUD: clock, team scores, health box, ammunition counter, slot bar, crosshair.
    const int W = app.screen().width, H = app.screen().height;
    const std::regex clock("[0-9]{2}:[0-9]{2}");
    bool clockShown = false, ammoShown = false;
    int crosshairBars = 0, slotBoxes = 0;
    for (const DrawEntry& e : p.drawList()) {
        if (e.kind != DrawKind::Box) continue;
        if (std::regex_match(e.text, clock)) clockShown = true;
        if (e.screenRect.x == W - 110 && e.screenRect.y == H - 55 && !e.text.empty()) ammoShown = true;
        if (e.screenRect.y == 0 && e.screenRect.height == 30 && !e.text.empty()) ++slotBoxes;
        if (e.text.empty() && std::abs(e.screenRect.center().y - H / 2.0f) < 40 &&
            std::abs(e.screenRect.center().x - W / 2.0f) < 40)
            ++crosshairBars;
    }
    EXPECT_TRUE(clockShown) << p.drawList().describe();
    EXPECT_TRUE(p.drewContaining("Team Blue")) << "team scores";
    EXPECT_TRUE(p.drewContaining("Team Red"));
    EXPECT_TRUE(ammoShown) << "ammunition counter";
    EXPECT_GE(slotBoxes, 2) << "slot bar";
    EXPECT_EQ(crosshairBars, 4) << "crosshair";
    if (!hud.empty()) {
        // The 3D view behind the HUD is a scene, not a flat colour; the health box is drawn.
        EXPECT_GT(distinctColours(hud, Rect(0, H * 0.3f, W, H * 0.4f)), 12) << "3D view in " << p.artefact(shotPrefix + "hud");
        EXPECT_GT(distinctColours(hud, Rect(W - 220, H - 55, 100, 45)), 3) << "health box";
        EXPECT_GT(distinctColours(choice, Rect(W * 0.3f, H * 0.3f, W * 0.4f, H * 0.4f)), 3) << "team buttons";
        EXPECT_GT(distinctColours(lobby, Rect(0, 0, W, H / 2)), 3) << "room list";
    }
}

// The player's own character hunts the passive bot (through the same injected input a bot uses)
// until it has scored a kill, then the round runs out.
void scoreAKillAndSeeTheRoundEnd(PlayThrough& p, const std::string& shotPrefix) {
    App& app = p.app();
    p.playAsBot(true);
    ASSERT_TRUE(p.until([&] { return localKills(app) >= 1; }, 240)) << "no kill scored";
    p.frames(10);
    p.screenshot(shotPrefix + "kill");
    EXPECT_TRUE(p.drew(DrawKind::Label, "killed")) << "the kill feed";
    EXPECT_TRUE(pendingBonuses(app).tools5) << "a kill raises the weapon-tools bonus";
    EXPECT_TRUE(pendingBonuses(app).exp5) << "a kill raises the experience bonus";
    ASSERT_TRUE(p.until([&] { return room(app) && room(app)->roundEnded; }, 120)) << "the round never ended";
    p.playAsBot(false);
    p.frames(5);
    p.screenshot(shotPrefix + "round-end");
    EXPECT_TRUE(pendingBonuses(app).exp100) << "a round end raises the +100 experience bonus";
}

TEST(PlayThrough, AScriptedPlayerJoinsABotsMatchFromTheLobbyHeadless) {
    PlayThrough p(1280, 720, artefactsDir(), /*window=*/false);
    p.startBots(1, "TDM", 40, /*passive=*/true);
    p.app().LoadSceneNow(content::kLobbyBuildIndex);
    joinBotsRoom(p, "headless-");
    if (HasFatalFailure()) return;
    scoreAKillAndSeeTheRoundEnd(p, "headless-");
}

TEST(PlayThrough, TheWholeGameInTheWindow) {
    PlayThrough p(1280, 720, artefactsDir());
    p.startBots(1, "TDM", 40, /*passive=*/true);
    p.app().LoadSceneNow(content::kLobbyBuildIndex);
    joinBotsRoom(p, "");
    if (HasFatalFailure()) return;
    scoreAKillAndSeeTheRoundEnd(p, "");
}

}  // namespace
}  // namespace bm::test
