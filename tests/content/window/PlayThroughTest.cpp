// A person's run through the game, scripted through injected input only: under Xvfb in the real
// window with screenshots checked and kept (in the build's screenshots folder), and headless.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>

#include "content/Content.h"
#include "content/WeaponTuning.h"
#include "content/scenes/MapScene.h"
#include "match/MatchProtocol.h"
#include "match/RoomMultiplayerMenu.h"
#include "platform/core/GameObject.h"
#include "frontend/DesktopSettings.h"
#include "frontend/RoomChat.h"
#include "platform/render/Camera.h"
#include "platform/gui/ui/Canvas.h"
#include "platform/gui/ui/InputField.h"
#include "platform/gui/ui/Text.h"
#include "platform/net/view/Network.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/store/PlainStore.h"
#include "platform/store/SecureStore.h"
#include "profile/BuyWeaponNew.h"
#include "weapons/WeaponManager.h"
#include "weapons/WeaponScript.h"
#include "profile/CaseScreen.h"
#include "profile/ItemCode.h"
#include "profile/WeaponToolsCounter.h"
#include "profile/PendingBonuses.h"
#include "services/StoreKeys.h"
#include "profile/SkinGameData.h"
#include "profile/SkinTable.h"
#include "profile/SkinApplier.h"
#include "tests/content/window/PlayThrough.h"

namespace bm::test {
namespace {

std::string artefactsDir() {
    const char* dir = std::getenv("BM_SCREENSHOTS_DIR");
    return dir && *dir ? dir : "screenshots";
}

std::string logTail(App& app) {
    std::string out;
    auto lines = app.log().lines();
    for (std::size_t i = lines.size() > 30 ? lines.size() - 30 : 0; i < lines.size(); ++i) out += lines[i].text + "\n";
    return out;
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
    const DrawEntry* join = content::joinButtonOf(p.drawList(), roomName);
    ASSERT_NE(join, nullptr);
    app.input().click(join->screenRect.center());

    // A player who joins in a round's last seconds sees the choice close for the round's result and
    // come back with the next round; the click is retried until it lands on a shown button and
    // the player is in the match.
    Bitmap choice;
    bool chose = false;
    for (int attempt = 0; attempt < 3 && !chose; ++attempt) {
        ASSERT_TRUE(p.until([&] {
            GameObject* red = app.Find(content::kTeamRedButton);
            return red && red->activeInHierarchy() && room(app) && room(app)->started();
        }, 60)) << "no team choice after joining; scene " << app.sceneName() << "\n" << p.drawList().describe() << logTail(app);
        p.frames(5);
        choice = p.screenshot(shotPrefix + "team-choice");
        chose = clickObject(p, content::kTeamRedButton) && p.until([&] { return room(app)->Player != nullptr; }, 2);
    }
    ASSERT_TRUE(chose) << "the team choice closed before every click" << logTail(app);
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

// The scene's build index once the scene loads requested so far have taken effect.
bool inScene(PlayThrough& p, int buildIndex) { return p.app().sceneBuildIndex() == buildIndex; }

// The rewarded advertisement on leaving a room and the interstitial on leaving the workshop
// cover the screen until the player closes them.
void closeAdvertisement(PlayThrough& p, const std::string& shot = "") {
    if (!p.until([&] { return p.drew(DrawKind::Window, "Advertisement"); }, 3)) return;
    p.frames(5);
    if (!shot.empty()) p.screenshot(shot);
    EXPECT_TRUE(p.clickButton("Close")) << p.drawList().describe();
    p.frames(3);
}

// Leaves the room through the room menu (Tab, then the leave button) and goes back to the menu
// from the lobby.
void leaveToTheMenu(PlayThrough& p) {
    App& app = p.app();
    p.press(KeyCode::Tab);
    ASSERT_TRUE(p.until([&] { return app.Find(content::kLeaveButton) && app.Find(content::kLeaveButton)->activeInHierarchy(); }, 5))
        << "Tab opens the room menu; paused " << room(app)->isPaused << " canvas "
        << (room(app)->Canvas ? room(app)->Canvas->activeSelf() : false) << " leave "
        << (app.Find(content::kLeaveButton) != nullptr) << " scene " << app.sceneName();
    ASSERT_TRUE(clickObject(p, content::kLeaveButton));
    ASSERT_TRUE(p.until([&] { return app.sceneName() == match::kLobbyScene; }, 30)) << "leaving loads the lobby";
    closeAdvertisement(p, "advertisement");
    ASSERT_TRUE(p.waitAndClick("Back Menu")) << p.drawList().describe();
    ASSERT_TRUE(p.until([&] { return inScene(p, content::kMenuBuildIndex); }, 10))
        << app.sceneName() << "\n" << p.drawList().describe() << (p.screenshot("debug-lobby"), "");
    p.frames(5);
}

// The name of a control drawn last frame whose control name ends with `suffix`.
std::string drawnNameEndingWith(PlayThrough& p, const std::string& suffix) {
    for (const DrawEntry& e : p.drawList())
        if (e.kind == DrawKind::Button && e.controlName.size() >= suffix.size() &&
            e.controlName.compare(e.controlName.size() - suffix.size(), suffix.size(), suffix) == 0)
            return e.controlName;
    return {};
}

// The skin-table row of an item the player's weapons can wear, or null.
const SkinRow* wearableRow(const std::string& itemName) {
    for (const SkinRow& row : SkinTable::rows()) {
        if (row.itemName != itemName) continue;
        for (const SkinnableWeapon& w : SkinTable::weapons())
            if (w.key == row.key)
                for (const content::WeaponTuning& t : content::builtInWeapons())
                    if (t.name == w.weapon) return &row;
    }
    return nullptr;
}

TEST(PlayThrough, TheWholeGameInTheWindow) {
    PlayThrough p(1280, 720, artefactsDir());
    App& app = p.app();
    const int W = app.screen().width, H = app.screen().height;
    p.startBots(1, "TDM", 40, /*passive=*/true);

    // First launch: the consent dialog over the menu, then the server-region window once it is
    // answered (one dialog at a time).
    app.LoadSceneNow(content::kMenuBuildIndex);
    p.frames(10);
    Bitmap first = p.screenshot("first-launch");
    GameObject* accept = app.Find("ConsentAccept");
    ASSERT_TRUE(accept && accept->activeInHierarchy()) << "the consent dialog";
    EXPECT_FALSE(p.drew(DrawKind::Button, "Save")) << "the server-region window waits for the consent";
    EXPECT_GT(distinctColours(first, Rect(W * 0.15f, H * 0.72f, W * 0.7f, H * 0.25f)), 8) << "the consent sheet";
    ASSERT_TRUE(clickObject(p, "ConsentAccept"));
    EXPECT_TRUE(app.plainStore().HasKey("GpdrSelected"));
    ASSERT_TRUE(p.until([&] { return p.drew(DrawKind::Button, "Save"); }, 3)) << "the server-region window";
    p.frames(3);
    EXPECT_TRUE(p.drewContaining("Europe"));
    Bitmap region = p.screenshot("first-launch-region");
    if (!region.empty()) {
        // The window is solid: most of it shows its own dark panel, not the menu through a dim.
        const DrawEntry* window = p.drawList().findAll(DrawKind::Window).at(0);
        const Rect r = window->screenRect;
        int panel = 0, all = 0;
        for (int y = static_cast<int>(r.y); y < static_cast<int>(r.yMax()); y += 2)
            for (int x = static_cast<int>(r.x); x < static_cast<int>(r.xMax()); x += 2) {
                const Color32 c = region.at(x, y);
                ++all;
                if (std::abs(c.r - 28) < 12 && std::abs(c.g - 33) < 12 && std::abs(c.b - 46) < 12) ++panel;
            }
        EXPECT_GT(panel * 2, all) << "the region window in " << p.artefact("first-launch-region");
    }
    ASSERT_TRUE(p.clickButton("Save"));
    p.frames(5);
    EXPECT_FALSE(p.drew(DrawKind::Button, "Save")) << "the region window closed";
    Bitmap menu = p.screenshot("menu");
    EXPECT_TRUE(p.drew(DrawKind::Label, "1.00 $")) << p.drawList().describe();
    EXPECT_GT(distinctColours(menu, Rect(0, 0, W, H)), 30);

    // Menu -> lobby -> the bots' room: team choice, HUD, a kill, the round's end.
    ASSERT_TRUE(clickObject(p, "PlayButton"));
    ASSERT_TRUE(p.until([&] { return inScene(p, content::kLobbyBuildIndex); }, 10));
    joinBotsRoom(p, "");
    if (HasFatalFailure()) return;
    scoreAKillAndSeeTheRoundEnd(p, "");
    if (HasFatalFailure()) return;
    leaveToTheMenu(p);
    if (HasFatalFailure()) return;

    // The experience display paid +100 (the round end) and +5 (the kill).
    EXPECT_TRUE(p.drew(DrawKind::Label, "105 / 200")) << p.drawList().describe();
    p.screenshot("experience");
    EXPECT_FALSE(pendingBonuses(app).exp5);
    EXPECT_FALSE(pendingBonuses(app).exp100);

    // The leaderboard lists the kills the game services recorded: each kill reports the round's
    // count so far, so the best is at the top (the own character may have scored more than one).
    ASSERT_TRUE(clickObject(p, "LeaderboardButton"));
    ASSERT_TRUE(p.until([&] { return p.drew(DrawKind::Window, "Leaderboard"); }, 3)) << p.drawList().describe();
    p.frames(3);
    EXPECT_TRUE(p.drawList().findContaining(DrawKind::Label, "1. Local Player  ")) << p.drawList().describe();
    EXPECT_FALSE(p.drawList().findContaining(DrawKind::Label, "1. Local Player  0")) << p.drawList().describe();
    p.screenshot("leaderboard");
    ASSERT_TRUE(p.clickButton("Close"));
    p.frames(3);

    // The workshop paid +5 weapon tools: 50 (a fresh profile's) + 5.
    ASSERT_TRUE(clickObject(p, "WorkshopButton"));
    ASSERT_TRUE(p.until([&] { return inScene(p, content::kWorkshopBuildIndex); }, 10));
    p.frames(10);
    WeaponToolsCounter* tools = app.FindObjectOfType<WeaponToolsCounter>();
    ASSERT_TRUE(tools);
    EXPECT_EQ(static_cast<int>(tools->weaponTools), 55);
    EXPECT_TRUE(p.drewContaining("55")) << p.drawList().describe();
    p.screenshot("workshop");
    ASSERT_TRUE(p.clickNamed("Back"));
    ASSERT_TRUE(p.until([&] { return inScene(p, content::kMenuBuildIndex); }, 10));
    closeAdvertisement(p);
    p.frames(5);

    // Case opening: a roll to a drop that the player's weapons can wear, kept.
    ASSERT_TRUE(clickObject(p, "CasesButton"));
    ASSERT_TRUE(p.until([&] { return inScene(p, content::kCaseOpeningBuildIndex); }, 10));
    p.frames(5);
    std::string code;
    const SkinRow* row = nullptr;
    float price = 0;
    for (int attempt = 0; attempt < 9 && !row; ++attempt) {
        const std::string caseButton = std::to_string(attempt / 3);
        ASSERT_TRUE(p.waitAndClickNamed(caseButton)) << "the open button of case " << caseButton;
        CaseScreen* cases = app.FindObjectOfType<CaseScreen>();
        ASSERT_TRUE(p.until([&] { return cases->droppedWeaponPanel && cases->droppedWeaponPanel->activeSelf(); }, 60))
            << "the roll never stopped";
        p.frames(5);
        code = cases->checkSprite->name();
        ItemCode c = ItemCode::parseLenient(code);
        const CaseItem* item = cases->casesList[static_cast<std::size_t>(c.caseIndex)].item(c.tier, c.item);
        ASSERT_TRUE(item);
        EXPECT_TRUE(p.drew(DrawKind::Label, item->itemName)) << "the drop's name";
        row = wearableRow(item->itemName);
        price = item->itemPrice;
        if (!row) {
            ASSERT_TRUE(p.clickNamed("Discard"));
            p.frames(5);
            continue;
        }
        Bitmap drop = p.screenshot("case-drop");
        EXPECT_GT(distinctColours(drop, Rect(W * 0.35f, H * 0.25f, W * 0.3f, H * 0.35f)), 8) << "the drop's picture";
        ASSERT_TRUE(p.clickNamed("Keep"));
    }
    ASSERT_TRUE(row) << "no wearable drop in nine cases";
    p.frames(5);
    ASSERT_EQ(app.secureStore().GetInt(keys::InvCount), 1);
    ASSERT_TRUE(p.clickNamed("Back"));
    ASSERT_TRUE(p.until([&] { return inScene(p, content::kMenuBuildIndex); }, 10));
    p.frames(5);

    // The inventory lists it; equipping it wears the skin.
    ASSERT_TRUE(clickObject(p, "InventoryButton"));
    ASSERT_TRUE(p.until([&] { return !drawnNameEndingWith(p, code).empty(); }, 5))
        << "the kept item in the inventory\n" << p.drawList().describe();
    p.screenshot("inventory");
    ASSERT_TRUE(p.clickNamed(code));
    p.frames(2);
    ASSERT_TRUE(p.clickNamed("Use"));
    p.frames(2);
    EXPECT_EQ(app.secureStore().GetInt(row->key), row->skin) << row->itemName;
    p.frames(2);
    EXPECT_TRUE(p.drew(DrawKind::Label, "EQUIPPED")) << "the worn item's mark\n" << p.drawList().describe();
    p.screenshot("inventory-equipped");
    p.clickNamed("CloseSell");
    const std::string back = drawnNameEndingWith(p, " Back");
    ASSERT_FALSE(back.empty());
    ASSERT_TRUE(p.clickNamed(back));
    p.frames(3);

    // The next match shows the skin on the weapon's model.
    ASSERT_TRUE(clickObject(p, "PlayButton"));
    ASSERT_TRUE(p.until([&] { return inScene(p, content::kLobbyBuildIndex); }, 10));
    joinBotsRoom(p, "second-");
    if (HasFatalFailure()) return;
    SkinApplier* applier = nullptr;
    if (GameObject* me = room(app)->Player.get()) applier = me->GetComponentInChildren<SkinApplier>();
    ASSERT_TRUE(applier) << "the skin applier on the player's weapons";
    std::size_t index = 0;
    while (index < SkinTable::weapons().size() && SkinTable::weapons()[index].key != row->key) ++index;
    ASSERT_LT(index, SkinTable::weapons().size());
    MeshRenderer* model = applier->models[index].get();
    ASSERT_TRUE(model) << "the model of " << SkinTable::weapons()[index].weapon;
    SkinGameData::Textures* list = applier->skinData ? applier->skinData->list(index) : nullptr;
    ASSERT_TRUE(list && static_cast<int>(list->size()) > row->skin);
    ASSERT_TRUE(model->material);
    EXPECT_EQ(model->material->mainTexture, (*list)[static_cast<std::size_t>(row->skin)]) << "the worn skin's texture";
    // Take the skinned weapon out, as a player would, for the picture.
    if (WeaponManager* weapons = room(app)->Player->GetComponentInChildren<WeaponManager>()) {
        const std::string wanted = SkinTable::weapons()[index].weapon;
        for (int i = 0; i < 12 && !(weapons->SelectedWeapon && weapons->SelectedWeapon->weaponName == wanted); ++i) {
            p.until([&] { return weapons->canSwitch; }, 3);
            p.press(KeyCode::Alpha2);
        }
        p.frames(60);
        EXPECT_TRUE(weapons->SelectedWeapon && weapons->SelectedWeapon->weaponName == wanted);
    }
    p.screenshot("skinned-weapon");
    leaveToTheMenu(p);
    if (HasFatalFailure()) return;

    // Selling it adds its price.
    const float before = app.secureStore().GetFloat(keys::Balance2);
    ASSERT_TRUE(clickObject(p, "InventoryButton"));
    ASSERT_TRUE(p.until([&] { return !drawnNameEndingWith(p, code).empty(); }, 5));
    ASSERT_TRUE(p.clickNamed(code));
    p.frames(2);
    ASSERT_TRUE(p.clickNamed("Sell"));
    ASSERT_TRUE(p.until([&] { return inScene(p, content::kInventoryBuildIndex); }, 10)) << "a sale loads 29";
    p.frames(5);
    EXPECT_NEAR(app.secureStore().GetFloat(keys::Balance2), before + price, 1e-4);
    EXPECT_EQ(app.secureStore().GetString(keys::invId(0)), "e-e-e");
    p.screenshot("sold");

    // With 5,000 weapon tools the workshop sells the AWP.
    app.secureStore().SetInt(keys::Currentweapontools, 5000);
    app.secureStore().Save();
    app.LoadScene(content::kMenuBuildIndex);
    ASSERT_TRUE(p.until([&] { return inScene(p, content::kMenuBuildIndex); }, 10));
    p.frames(5);
    ASSERT_TRUE(clickObject(p, "WorkshopButton"));
    ASSERT_TRUE(p.until([&] { return inScene(p, content::kWorkshopBuildIndex); }, 10));
    p.frames(5);
    ASSERT_TRUE(p.clickNamed("PickAWP"));
    p.frames(3);
    ASSERT_TRUE(p.clickNamed("BuyAWP"));
    p.frames(5);
    EXPECT_EQ(app.secureStore().GetString("WeaponAWP"), "buyed");
    EXPECT_TRUE(app.secureStore().HasKey("AWPUnlock"));
    EXPECT_LT(static_cast<int>(app.FindObjectOfType<WeaponToolsCounter>()->weaponTools), 5000);
    p.screenshot("workshop-awp");
}


// The screens between matches at the larger phone size, in the real window.
TEST(PlayThrough, TheScreensBetweenMatchesAtFullHd) {
    PlayThrough p(1920, 1080, artefactsDir());
    App& app = p.app();
    app.LoadSceneNow(content::kMenuBuildIndex);
    p.frames(5);
    ASSERT_TRUE(clickObject(p, "ConsentAccept"));
    ASSERT_TRUE(p.waitAndClick("Save"));
    p.frames(5);
    struct Screen {
        const char* shot;
        const char* opener;  // the menu button that opens it, or none for the menu itself
        int buildIndex;
        const char* shows;   // a text the screen draws
    };
    for (const Screen& s : {Screen{"fullhd-menu", nullptr, content::kMenuBuildIndex, "1.00 $"},
                            Screen{"fullhd-cases", "CasesButton", content::kCaseOpeningBuildIndex, "OPEN"},
                            Screen{"fullhd-workshop", "WorkshopButton", content::kWorkshopBuildIndex, "WEAPON WORKSHOP"}}) {
        SCOPED_TRACE(s.shot);
        if (s.opener) {
            ASSERT_TRUE(clickObject(p, s.opener));
            ASSERT_TRUE(p.until([&] { return inScene(p, s.buildIndex); }, 10));
        }
        p.frames(10);
        Bitmap shot = p.screenshot(s.shot);
        EXPECT_TRUE(p.drewContaining(s.shows)) << p.drawList().describe();
        for (const DrawEntry& e : p.drawList()) {
            if ((e.kind != DrawKind::Button && e.kind != DrawKind::Label) || e.clipped) continue;
            EXPECT_TRUE(e.screenRect.x >= -1 && e.screenRect.y >= -1 && e.screenRect.xMax() <= 1921 &&
                        e.screenRect.yMax() <= 1081)
                << e.text << " lies outside the screen";
        }
        EXPECT_GT(distinctColours(shot, Rect(0, 0, 1920, 1080)), 30);
        if (s.opener) {
            app.LoadScene(content::kMenuBuildIndex);
            ASSERT_TRUE(p.until([&] { return inScene(p, content::kMenuBuildIndex); }, 10));
            closeAdvertisement(p);
        }
    }
}

// What a desktop player met in the first minutes, in the real window through injected input: the
// room menu and the chat let no key or click through to the game, the chat's opening key is not
// typed, the chat's sender and message sit side by side, the room menu lists the players, the mouse
// wheel changes weapons, and YES in the exit dialog quits.
TEST(PlayThrough, DesktopInputReachesOnlyWhatHasTheFocus) {
    PlayThrough p(1280, 720, artefactsDir());
    App& app = p.app();
    p.startBots(1, "TDM", 120, /*passive=*/true);
    app.LoadSceneNow(content::kLobbyBuildIndex);
    joinBotsRoom(p, "focus-");
    if (HasFatalFailure()) return;
    GameObject* me = room(app)->Player.get();
    ASSERT_TRUE(me);
    WeaponManager* weapons = me->GetComponentInChildren<WeaponManager>();
    ASSERT_TRUE(weapons && weapons->SelectedWeapon);
    ASSERT_TRUE(p.until([&] { return weapons->canSwitch; }, 5));
    p.frames(30);

    // The room menu holds the focus: a click on it fires nothing, moving the mouse turns nothing.
    p.press(KeyCode::Tab);
    ASSERT_TRUE(p.until([&] { return room(app)->isPaused; }, 3));
    p.frames(3);
    const float lastShot = weapons->SelectedWeapon->lastShot;
    const Quaternion facing = me->transform().rotation();
    app.input().click({640, 600});
    p.frame();
    app.input().press(KeyCode::Mouse0);
    for (int i = 0; i < 10; ++i) {
        app.input().moveMouseBy({25, 10});
        p.frame();
    }
    app.input().release(KeyCode::Mouse0);
    p.frames(3);
    EXPECT_EQ(weapons->SelectedWeapon->lastShot, lastShot) << "a click on the room menu fired the gun";
    EXPECT_LT(Quaternion::Angle(facing, me->transform().rotation()), 0.5f) << "moving the mouse over the menu turned the view";
    // It lists every player with team, kills, deaths and ping.
    p.frames(60);
    int rows = 0;
    for (const DrawEntry& e : p.drawList())
        if (e.kind == DrawKind::Label && e.text.rfind("Kills: ", 0) == 0) ++rows;
    EXPECT_GE(rows, 2) << "the room menu lists the player and the bot\n" << p.drawList().describe();
    EXPECT_TRUE(p.drewContaining("Deaths: "));
    EXPECT_TRUE(p.drewContaining("Ping: "));
    p.screenshot("room-menu");
    p.press(KeyCode::Tab);
    ASSERT_TRUE(p.until([&] { return !room(app)->isPaused; }, 3));
    p.frames(5);

    // The chat: T opens it and is not typed; r is typed and reloads nothing; Return sends.
    app.input().tap(KeyCode::T);
    app.input().typeText("t");  // the window reports the key and its text together
    p.frames(3);
    InputField* field = nullptr;
    if (GameObject* g = app.FindWithTag(match::kTagNetwork))
        if (RoomChat* chat = g->GetComponent<RoomChat>()) field = chat->chattext.get();
    ASSERT_TRUE(field);
    EXPECT_EQ(field->text(), "") << "the T that opened the chat was typed into it";
    const float beforeTyping = weapons->SelectedWeapon->lastShot;
    app.input().tap(KeyCode::R);
    app.input().typeText("r");
    p.frame();
    app.input().tap(KeyCode::G);
    app.input().typeText("g");
    p.frames(3);
    EXPECT_EQ(field->text(), "rg");
    EXPECT_FALSE(weapons->SelectedWeapon->isReload) << "typing r reloaded";
    EXPECT_EQ(weapons->SelectedWeapon->lastShot, beforeTyping) << "typing g fired";
    app.input().typeText(" hello there");
    p.frame();
    p.press(KeyCode::Return);
    ASSERT_TRUE(p.until([&] { return p.drewContaining("hello there"); }, 5)) << p.drawList().describe();
    p.frames(3);
    p.screenshot("chat");
    const DrawEntry* text = nullptr;
    const DrawEntry* sender = nullptr;
    for (const DrawEntry& e : p.drawList()) {
        if (e.kind != DrawKind::Label) continue;
        if (e.text.find("hello there") != std::string::npos) text = &e;
        else if (e.text.find(": ") != std::string::npos && e.text.find("Kills") == std::string::npos) sender = &e;
    }
    ASSERT_TRUE(text && sender) << p.drawList().describe();
    EXPECT_LE(sender->screenRect.xMax(), text->screenRect.x + 0.5f) << "the sender's name is drawn over the message";

    // The mouse wheel takes the next weapon and the previous one.
    const std::string first = weapons->SelectedWeapon->weaponName;
    app.input().pushMouseWheel({0, -1});
    p.frame();
    ASSERT_TRUE(p.until([&] { return weapons->canSwitch && weapons->SelectedWeapon->weaponName != first; }, 5))
        << "the wheel changed no weapon";
    app.input().pushMouseWheel({0, 1});
    p.frame();
    EXPECT_TRUE(p.until([&] { return weapons->canSwitch && weapons->SelectedWeapon->weaponName == first; }, 5));

    // P: full screen on the X server without a window manager fills the whole 1920 x 1080 display
    // with the picture and the HUD at its edges; P again gives back the 1280 x 720 window.
    p.press(KeyCode::P);
    p.frames(20);
    EXPECT_EQ(app.screen().width, 1920);
    EXPECT_EQ(app.screen().height, 1080);
    Bitmap full = p.screenshot("fullscreen");
    EXPECT_EQ(full.width, 1920);
    EXPECT_EQ(full.height, 1080);
    bool ammoAtTheEdge = false;
    for (const DrawEntry& e : p.drawList())
        if (e.kind == DrawKind::Box && e.text.find(" | ") != std::string::npos && e.screenRect.x == 1920 - 110) ammoAtTheEdge = true;
    EXPECT_TRUE(ammoAtTheEdge) << p.drawList().describe();
    if (!full.empty()) {
        EXPECT_GT(distinctColours(full, Rect(1400, 700, 500, 360)), 3) << "the bottom right of the display shows the game";
    }
    p.press(KeyCode::P);
    p.frames(20);
    EXPECT_EQ(app.screen().width, 1280);
    EXPECT_EQ(app.screen().height, 720);
    EXPECT_EQ(p.screenshot("windowed-again").width, 1280);
}

TEST(PlayThrough, YesInTheExitDialogQuitsTheGame) {
    PlayThrough p(1280, 720, artefactsDir());
    App& app = p.app();
    app.LoadSceneNow(content::kMenuBuildIndex);
    p.frames(5);
    ASSERT_TRUE(clickObject(p, "ConsentAccept"));
    ASSERT_TRUE(p.waitAndClick("Save"));
    p.frames(5);
    p.press(KeyCode::Escape);
    ASSERT_TRUE(p.until([&] { return app.Find("QuitYes") && app.Find("QuitYes")->activeInHierarchy(); }, 3));
    p.frames(3);
    ASSERT_TRUE(clickObject(p, "QuitYes"));
    p.frames(2);
    EXPECT_TRUE(app.quitRequested()) << "YES did not quit";
    EXPECT_EQ(app.sceneBuildIndex(), content::kMenuBuildIndex) << "YES opened another screen";
}

// The options a desktop player changes first, through the real window: a key binding, the window's
// size and mode, the frame cap, vsync and the field of view apply at once; then the match plays with
// them (the rebound key fires, the old one does not, the view has the chosen angle).
TEST(PlayThrough, TheOptionsApplyAtOnceAndTheMatchPlaysWithThem) {
    PlayThrough p(1280, 720, artefactsDir());
    App& app = p.app();
    p.startBots(1, "TDM", 120, /*passive=*/true);
    app.LoadSceneNow(content::kMenuBuildIndex);
    p.frames(5);
    ASSERT_TRUE(clickObject(p, "ConsentAccept"));
    ASSERT_TRUE(p.waitAndClick("Save"));
    p.frames(5);
    ASSERT_TRUE(p.waitAndClickNamed("OptionsButton"));
    p.frames(2);

    // Fire moves from G to K; the page holds the key back from the game while it waits.
    ASSERT_TRUE(p.waitAndClick("Controls"));
    p.frames(2);
    ASSERT_TRUE(p.clickButton("Fire: G")) << p.drawList().describe();
    p.frames(2);
    p.press(KeyCode::K);
    p.frames(2);
    EXPECT_TRUE(p.drew(DrawKind::Button, "Fire: K")) << p.drawList().describe();
    p.screenshot("options-controls");

    // The window grows to the next size, goes full screen on the display and comes back.
    ASSERT_TRUE(p.clickButton("Graphics"));
    p.frames(2);
    ASSERT_TRUE(p.clickButton(">"));
    p.frames(3);
    Bitmap bigger = p.screenshot("options-graphics");
    EXPECT_EQ(bigger.width, 1366);
    EXPECT_EQ(bigger.height, 768);
    ASSERT_TRUE(p.clickButton("Windowed"));
    p.frames(5);
    EXPECT_EQ(p.screenshot("options-full-screen").width, 1920) << "full screen fills the 1920 x 1080 display";
    ASSERT_TRUE(p.clickButton("Full screen"));
    p.frames(5);
    EXPECT_EQ(p.screenshot("options-windowed").width, 1366) << "back to the chosen window size";
    ASSERT_TRUE(p.clickButton("60 FPS"));
    ASSERT_TRUE(p.clickButton("OFF"));  // vsync on, through the real driver
    p.frames(2);
    EXPECT_TRUE(p.drew(DrawKind::Button, "120 FPS"));
    EXPECT_TRUE(p.drew(DrawKind::Button, "ON"));
    const DrawEntry* fov = nullptr;
    for (const DrawEntry& e : p.drawList())
        if (e.kind == DrawKind::Slider) fov = &e;
    ASSERT_TRUE(fov);
    app.input().click({fov->screenRect.xMax() - 1, fov->screenRect.center().y});
    p.frames(2);
    const float chosenFov = DesktopSettings::load(app).fieldOfView;
    EXPECT_GT(chosenFov, 95.0f);
    p.frames(2);

    app.LoadSceneNow(content::kLobbyBuildIndex);
    joinBotsRoom(p, "options-");
    if (HasFatalFailure()) return;
    GameObject* me = room(app)->Player.get();
    ASSERT_TRUE(me);
    Camera* eye = Camera::main(app);
    ASSERT_TRUE(eye);
    EXPECT_NEAR(eye->fieldOfView, chosenFov, 0.5f) << "the player's view has the chosen angle";
    WeaponManager* weapons = me->GetComponentInChildren<WeaponManager>();
    ASSERT_TRUE(weapons && weapons->SelectedWeapon);
    p.frames(30);
    const float before = weapons->SelectedWeapon->lastShot;
    p.press(KeyCode::G);
    p.frames(10);
    EXPECT_EQ(weapons->SelectedWeapon->lastShot, before) << "G still fired";
    app.input().press(KeyCode::K);
    p.frames(10);
    app.input().release(KeyCode::K);
    p.frames(2);
    EXPECT_GT(weapons->SelectedWeapon->lastShot, before) << "K did not fire";
}

}  // namespace
}  // namespace bm::test
