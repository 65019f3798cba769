/*
 * Runs the local player's side of a match around a few shared members: isPaused, Player,
 * referenceTime and roundEnded. Start takes the round from the room's properties, or leaves
 * WaitForRound to retry; from then on FixedUpdate measures referenceTime against the server clock.
 * At zero it starts RoundEnded, which leads to Restart, and that obtains the next referenceTime
 * and spawns the player again. Clients agree through room and player properties, and a new round
 * is written by the master client alone. Leaving and disconnecting both end in LoadMap, which
 * fades the screen that OnGUI draws and loads the lobby.
 */
#include "match/RoomMultiplayerMenu.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "match/MatchProtocol.h"
#include "match/MatchValues.h"
#include "services/RewardedAdHub.h"
#include "platform/core/App.h"
#include "platform/core/GameObject.h"
#include "platform/gui/Gui.h"
#include "platform/gui/TextContrast.h"
#include "platform/input/Input.h"
#include "platform/net/view/Network.h"
#include "platform/render/QualitySettings.h"
#include "profile/PendingBonuses.h"

namespace bm {

using namespace match;
using Opt = GuiLayout;

namespace {

// The App waits for the lobby load itself: this component goes with the old scene before the
// load completes.
Routine logWhenLoaded(App& app, AsyncOperation op) {
    // Takes the App by reference and touches no member of the menu, so it can resume after the
    // menu has been destroyed.
    co_await op;
    app.log().info("Loading complete");
}

// The first object with the tag wins, because `found` is not overwritten once set; null when no
// object carries the tag.
GameObject* findTaggedIncludingInactive(App& app, const char* tag) {
    GameObject* found = nullptr;
    app.forEachObject([&](GameObject& g) {
        if (!found && g.CompareTag(tag)) found = &g;
        return !found;
    });
    return found;
}

}  // namespace

// Binds message names to methods. Senders know only these strings, so renaming one here without
// its senders cuts that button or event off.
void RoomMultiplayerMenu::Awake() {
    on(kMsgSpawnPlayer, &RoomMultiplayerMenu::SpawnPlayer);
    on("OnLeftRoom", &RoomMultiplayerMenu::OnLeftRoom);
    on("OnDisconnected", &RoomMultiplayerMenu::OnDisconnected);
    on("TeamRedSelect", &RoomMultiplayerMenu::TeamRedSelect);
    on("TeamBlueSelect", &RoomMultiplayerMenu::TeamBlueSelect);
    on("JoinButton", &RoomMultiplayerMenu::JoinButton);
    on("Resume", &RoomMultiplayerMenu::Resume);
    on("LeaveRoom", &RoomMultiplayerMenu::LeaveRoom);
}

// Looked up afresh on each call and null when there is no Network, so callers test the result, and
// routines ask again after a wait.
net::RoomClient* RoomMultiplayerMenu::client() const {
    Network* n = Network::of(app());
    return n ? &n->client() : nullptr;
}

void RoomMultiplayerMenu::Start() {
    net::RoomClient* c = client();
    // LoadMap stops the message queue before a scene change. It has to run again here, or no
    // property updates would arrive and WaitForRound could not finish.
    if (c) c->setMessageQueueRunning(true);
    joinedAt_ = app().time().unscaledTime;
    // Opens the room menu at once, since the player has no character yet and must first choose a
    // team or join.
    isPaused = true;
    resolutions = ScreenSettings::resolutions(app());
    // Picks the middle entry: 5 resolutions give index 2. The size is cast to int before the
    // subtraction so that an empty list gives -1 / 2 = 0 and not a huge unsigned number.
    resolutionIndex = (static_cast<int>(resolutions.size()) - 1) / 2;
    QualityNames = QualitySettings::names();
    playerList = true;
    // The control switch is usually switched off until the first spawn, so inactive objects count.
    enableHelper = findTaggedIncludingInactive(app(), kTagEnableHelper);
    team_1.teamName = kTeamBlue;
    team_2.teamName = kTeamRed;
    team_1_Color = Color::cyan();
    team_2_Color = Color::red();

    const net::CurrentRoom* room = c ? c->room() : nullptr;
    if (room) {
        roundDuration = intProperty(room->properties, kRoomRoundDuration).value_or(0);
        gameMode = stringProperty(room->properties, kRoomGameMode).value_or("");
    }
    if (c) {
        PlayerRef me = c->localPlayer();
        // Everyone starts as a spectator with zero kills and deaths. Restart relies on this team
        // value to leave players who have not joined without a character.
        c->setPlayerProperties(me, {{kPropTeamName, Value{std::string(kSpectators)}}});
        c->setPlayerProperties(me, {{kPropKills, Value{std::int32_t{0}}}});
        c->setPlayerProperties(me, {{kPropDeaths, Value{std::int32_t{0}}}});
        // Actor 0 stands for the room itself, so refused writes to a player's properties are
        // ignored. For a team score the increment is tried again, and RaiseTeamScore then reads
        // the newer value. The lambda holds `this`, which is why casFailed_ is released in
        // OnDestroy.
        casFailed_ = c->propertiesSetFailed.subscribe([this](std::int32_t actor, const net::PropertyTable& current) {
            if (actor != 0) return;
            for (const char* key : {kRoomTeam1Score, kRoomTeam2Score})
                if (current.count(key)) RaiseTeamScore(key);
        });
    }
    // The first attempt is made at once, so the routine is needed only when the room's settings
    // have not arrived yet.
    if (!tryTakeRound()) {
        app().log().warning("the room's round settings are not there yet; waiting for \"RoundDuration\" and \"RefTime\"");
        StartCoroutine(WaitForRound());
    }

    // Deathmatch draws from both teams' points; SpawnPlayer uses this joined list as its default
    // pool.
    allSpawnPoints.clear();
    for (auto& p : team_1.spawnPoints) allSpawnPoints.push_back(p);
    for (auto& p : team_2.spawnPoints) allSpawnPoints.push_back(p);

    if (gameMode == kModeTeamDeathmatch) {
        if (TeamRed) TeamRed->SetActive(true);
        if (TeamBlue) TeamBlue->SetActive(true);
    } else {
        if (JoinDeathmatch) JoinDeathmatch->SetActive(true);
        if (TeamRed) TeamRed->SetActive(false);
        if (TeamBlue) TeamBlue->SetActive(false);
    }

    adHub = nullptr;
    app().forEachObject([&](GameObject& g) {
        if (!g.activeInHierarchy()) return false;
        for (auto& comp : g.components())
            if (dynamic_cast<RewardedAdHub*>(comp.get()) && comp->enabled()) {
                adHub = comp.get();
                return false;
            }
        return !adHub;
    });
}

// Starts a round from the present server time and clears both scores. referenceTime is set locally
// as well, so the master's own clock does not depend on the property coming back. The changed
// RefTime is what the other clients wait for in Restart.
void RoomMultiplayerMenu::writeNewRound() {
    net::RoomClient* c = client();
    if (!c) return;
    referenceTime = roundClock(c->serverTime());
    c->setRoomProperties({{kRoomRefTime, Value{referenceTime}}});
    c->setRoomProperties({{kRoomTeam1Score, Value{std::int32_t{0}}}});
    c->setRoomProperties({{kRoomTeam2Score, Value{std::int32_t{0}}}});
}

// Returns false, with nothing taken over, until all that this client needs is present. The master
// needs only the duration because it writes the start time itself; others also need a valid
// RefTime.
bool RoomMultiplayerMenu::tryTakeRound() {
    net::RoomClient* c = client();
    const net::CurrentRoom* room = c ? c->room() : nullptr;
    if (!room) return false;
    auto duration = intProperty(room->properties, kRoomRoundDuration);
    // Must come before writeNewRound: a master retrying from WaitForRound would otherwise write a
    // new round and reset the scores on every frame until the duration arrived.
    if (!duration) return false;
    if (c->isMasterClient()) {
        writeNewRound();
    } else {
        auto ref = floatProperty(room->properties, kRoomRefTime);
        if (!ref || !validRoundClock(*ref)) return false;
        referenceTime = *ref;
    }
    roundDuration = *duration;
    if (!offeredRoundDuration(roundDuration)) {
        // A length the lobby never offers (0, negative, days): the lobby's default instead.
        if (Network* n = Network::of(app()))
            n->refuse(RefusalKind::BadValue, c->masterClient(), kRoomRoundDuration,
                      std::to_string(roundDuration) + " seconds is no round length the lobby offers");
        // Replaces only this client's copy; the room's property keeps the value it had.
        roundDuration = kDefaultRoundDuration;
    }
    if (auto mode = stringProperty(room->properties, kRoomGameMode)) gameMode = *mode;
    // Set last, because FixedUpdate starts using referenceTime and roundDuration as soon as this
    // is true.
    roundKnown_ = true;
    return true;
}

// Tries once a frame and ends at the first success. The master check is repeated inside each try,
// so a client that becomes master while waiting can start the round itself.
Routine RoomMultiplayerMenu::WaitForRound() {
    while (!tryTakeRound()) co_await nextFrame();
}

void RoomMultiplayerMenu::Update() {
    Input& in = app().input();
    // The menu holds the focus while open, so it reads its own key (Tab unless rebound) past the
    // focus rule.
    if (in.uiKeyDown(in.bindings().key(KeyCode::Tab)) || in.touch().touchKeyDown(KeyCode::Tab)) isPaused = !isPaused;
    else if (isPaused && in.uiKeyDown(KeyCode::Escape)) isPaused = false;
    if (isPaused) in.holdFocus();
    // Full screen and back to the window's own size.
    if (app().input().GetKeyDown(KeyCode::P)) ScreenSettings::toggleFullScreen(app());
    // The canvas and the cursor lock are derived from isPaused on every frame, so other methods
    // open or close the menu by setting that flag alone.
    if (Canvas) Canvas->SetActive(isPaused);
    ScreenSettings::lockCursor(app(), !isPaused);

    float now = static_cast<float>(app().time().time);
    // Drops missed intervals after a long gap. With updateRate 5, now 100, nextUpdateTime 0 and a
    // frame of 0.02, it moves to 99.98, so the loop sends one ping and moves on to 104.98. Without
    // this line the loop would send 20 in one frame.
    if (nextUpdateTime < now - updateRate) nextUpdateTime = now - app().time().deltaTime;
    net::RoomClient* c = client();
    // updateRate is the interval in seconds and must stay above 0, or this loop would never end.
    while (nextUpdateTime < now) {
        if (c) c->setPlayerProperties(c->localPlayer(), {{kPropPing, Value{std::int32_t{c->roundTripTime()}}}});
        nextUpdateTime += updateRate;
    }
}

// Positive when b has more kills than a, which sorts the best player first: 3 against 7 gives 4,
// so the two are swapped. Missing players or kill counts give 0 and keep their order.
int RoomMultiplayerMenu::SortPlayers(const PlayerRef& a, const PlayerRef& b) {
    if (!a || !b) return 0;
    auto ka = intProperty(a->properties(), kPropKills);
    auto kb = intProperty(b->properties(), kPropKills);
    if (!ka || !kb) return 0;
    return *kb - *ka;
}

void RoomMultiplayerMenu::FixedUpdate() {
    net::RoomClient* c = client();
    // The list is needed while the scoreboard is open, and in deathmatch also while it is closed,
    // because the leader's name is always on display there and becomes the winner's name at the
    // end.
    if (isPaused || gameMode == kModeDeathmatch) {
        allPlayers.clear();
        if (c) allPlayers = c->playerList();
        // An insertion sort: SortPlayers calls players without "Kills" equal to everybody, which is
        // no strict ordering, and std::sort may run past the range on such a comparison.
        for (std::size_t i = 1; i < allPlayers.size(); ++i)
            for (std::size_t j = i; j > 0 && SortPlayers(allPlayers[j - 1], allPlayers[j]) > 0; --j)
                std::swap(allPlayers[j - 1], allPlayers[j]);
        // The sort swaps only on a strictly greater count, so among equal leaders the one who
        // comes first in the client's player list is named.
        if (!allPlayers.empty()) leadingPlayer = allPlayers.front()->nickname();
    }

    // Until the round is known referenceTime is still unset, and a clock computed from it could
    // end a round that never began.
    if (roundKnown_ && c) {
        float remaining = roundTimeLeft(referenceTime, roundClock(c->serverTime()), roundDuration);
        if (remaining > 0) {
            currentRoundTime = remaining;
        } else {
            currentRoundTime = 0;
            // The time left stays at zero for many physics steps, so this flag lets only the first
            // of them start RoundEnded. Restart clears it.
            if (!roundEnded) {
                // The round's end closes the room menu for its result; a player still choosing a
                // team (one who joined between rounds) gets the choice back with the next round.
                reopenTeamChoice_ = isPaused && !Player;
                StartCoroutine(RoundEnded());
                // Has to follow the reopenTeamChoice_ line, which reads whether the menu was still
                // open.
                isPaused = false;
                roundEnded = true;
            }
        }
    }

    // The scores are copied from the room on each step, so a rise made by any client shows up
    // here; a score that is not set counts as 0.
    if (c && c->inRoom()) {
        team1Score = intProperty(c->room()->properties, kRoomTeam1Score).value_or(0);
        team2Score = intProperty(c->room()->properties, kRoomTeam2Score).value_or(0);
    }
}

// Fixes the result text, shows it for five seconds through roundEnded in OnGUI, then hands over to
// Restart. Scores of 3 and 5 name team_2; equal scores give the draw text.
Routine RoomMultiplayerMenu::RoundEnded() {
    if (net::RoomClient* c = client(); c && c->room())
        if (auto mode = stringProperty(c->room()->properties, kRoomGameMode)) gameMode = *mode;
    if (gameMode == kModeTeamDeathmatch) {
        if (team1Score == team2Score) finalText = "Draw... Restarting";
        else if (team1Score > team2Score) finalText = team_1.teamName + " Won... Restarting";
        else finalText = team_2.teamName + " Won... Restarting";
    } else {
        finalText = leadingPlayer + " is Winner... Restarting";
    }
    // Set on each client that sees the round end, whatever the result and whether or not the
    // player had joined.
    pendingBonuses(app()).exp100 = true;
    co_await seconds(5);
    StartCoroutine(Restart());
}

// Works in a fixed order: clear the player's counts, obtain the new start time, remove the old
// character, wait, and spawn again in the team held by the player's properties.
Routine RoomMultiplayerMenu::Restart() {
    net::RoomClient* c = client();
    if (c) {
        c->setPlayerProperties(c->localPlayer(), {{kPropKills, Value{std::int32_t{0}}}});
        c->setPlayerProperties(c->localPlayer(), {{kPropDeaths, Value{std::int32_t{0}}}});
    }
    if (c && c->isMasterClient()) {
        writeNewRound();
    } else {
        for (;;) {
            // Fetched again on each pass, since the connection or the room may have gone during
            // the wait; the loop then stops and keeps the old referenceTime.
            c = client();
            if (!c || !c->room()) break;
            // The master client may have left before writing the new round; then this client has
            // become master and writes it, or every client would wait forever.
            if (c->isMasterClient()) {
                writeNewRound();
                break;
            }
            auto ref = floatProperty(c->room()->properties, kRoomRefTime);
            // A new round is recognised by a start time that differs from the one held. With 120.5
            // held, the client waits while the room says 120.5 and goes on when it reads, say,
            // 431. A value written before the loop began also differs, so it is not missed.
            if (ref && validRoundClock(*ref) && *ref != referenceTime) {
                referenceTime = *ref;
                break;
            }
            co_await nextFrame();
        }
    }
    if (Player) {
        if (Network* n = Network::of(app())) n->Destroy(*Player);
    }
    co_await seconds(kDestroyAfterDeath);
    c = client();
    if (c) {
        auto team = stringProperty(c->localPlayer()->properties(), kPropTeamName);
        // Spectators and players without a team get no character and stay with the room camera.
        if (team && !team->empty() && *team != kSpectators) SpawnPlayer(*team);
    }
    // Player is tested again because a character may have been spawned since the round ended.
    if (reopenTeamChoice_ && !Player) isPaused = true;
    reopenTeamChoice_ = false;
    // Cleared last, so the result box stays up and no second RoundEnded can start while this
    // routine is still waiting.
    roundEnded = false;
}

// With a living character the choice is a team swap, otherwise a first spawn. The network object
// is then told of the join, and the canvas is hidden at once instead of at the next Update.
void RoomMultiplayerMenu::teamButton(const std::string& teamName, const std::string& messageArgument) {
    if (Player) SwapTeams(teamName);
    else SpawnPlayer(teamName);
    isPaused = false;
    if (GameObject* room = app().FindWithTag(kTagNetwork)) room->SendMessage(kMsgPlayerJoinedTeam, Value{messageArgument});
    if (Canvas) Canvas->SetActive(false);
}

// Red is team_2 and Blue is team_1, matching the names given in Start.
void RoomMultiplayerMenu::TeamRedSelect() { teamButton(team_2.teamName, team_2.teamName); }
void RoomMultiplayerMenu::TeamBlueSelect() { teamButton(team_1.teamName, team_1.teamName); }
// Deathmatch joins under team_1's name, for which SpawnPlayer uses the points of both teams
// outside team deathmatch; only the announcement differs.
void RoomMultiplayerMenu::JoinButton() { teamButton(team_1.teamName, kJoinedBattle); }

// Replaces the local player's character with a new one in the given team. An existing character is
// destroyed first, so the player never owns two through this path.
void RoomMultiplayerMenu::SpawnPlayer(std::string teamName) {
    Network* n = Network::of(app());
    if (!n) return;
    net::RoomClient& c = n->client();
    if (Player) n->Destroy(*Player);
    if (enableHelper) enableHelper->SetActive(true);
    c.setPlayerProperties(c.localPlayer(), {{kPropTeamName, Value{teamName}}});

    std::string templateName = playerPrefab;
    const std::vector<Ref<GameObject>>* pool = &allSpawnPoints;
    const std::vector<Ref<GameObject>>* fallback = nullptr;
    // Any name other than team_1's is treated as team 2. In the remaining case the pool stays
    // allSpawnPoints unless the mode is team deathmatch, and then there is no fallback list.
    if (teamName != team_1.teamName) {
        templateName = team2PlayerPrefab;
        pool = &team_2.spawnPoints;
        fallback = &team_1.spawnPoints;
    } else if (gameMode == kModeTeamDeathmatch) {
        pool = &team_1.spawnPoints;
        fallback = &team_2.spawnPoints;
    }
    if (pool->empty() && fallback) {
        app().log().error("team \"" + teamName + "\" has no spawn points; spawning at a point of the other team");
        pool = fallback;
    }
    Vector3 position = Vector3::zero();
    Quaternion rotation = Quaternion::identity();
    if (pool->empty()) {
        app().log().error("the map has no spawn points; spawning at the origin");
    } else {
        const Ref<GameObject>& point = (*pool)[app().random().RangeInt(0, static_cast<int>(pool->size()) - 1)];
        // An empty reference in the list leaves the position at the origin with no rotation.
        if (point) {
            position = point->transform().position();
            rotation = point->transform().rotation();
        }
    }
    // Instantiate creates the character across the network, and its result is tested before use.
    // OnLeftRoom and OnDisconnected turn the room camera back on.
    Player = n->Instantiate(templateName, position, rotation, kPlayerObjectGroup);
    if (Player) Player->setName(c.localPlayer()->nickname());
    if (roomCamera) roomCamera->SetActive(false);
}

// Records the new team, then tells the character. No new one is made here; SpawnPlayer does that
// when its own message arrives.
void RoomMultiplayerMenu::SwapTeams(std::string teamName) {
    if (net::RoomClient* c = client()) c->setPlayerProperties(c->localPlayer(), {{kPropTeamName, Value{teamName}}});
    if (Player) Player->SendMessage(kMsgSwapTeams);
}

void RoomMultiplayerMenu::RaiseTeamScore(const std::string& key) {
    net::RoomClient* c = client();
    if (!c || !c->room()) return;
    auto current = intProperty(c->room()->properties, key);
    // The write counts only if the score still has the value read here. If two clients both read 7
    // and write 8, the second is refused, and the handler from Start calls this again to turn 8
    // into 9. An unset score is expected as NoValue and becomes 1.
    net::PropertyTable expected{{key, current ? Value{*current} : Value{NoValue{}}}};
    c->setRoomProperties({{key, Value{std::int32_t{current.value_or(0) + 1}}}}, &expected);
}

// Only asks to leave; the camera change and the lobby load follow in OnLeftRoom.
void RoomMultiplayerMenu::LeaveRoom() {
    isPaused = false;
    if (net::RoomClient* c = client(); c && c->isConnected()) c->leaveRoom();
}

void RoomMultiplayerMenu::OnLeftRoom() {
    // The character's own view goes with the room, so the room camera has to show the scene until
    // the lobby is loaded.
    if (roomCamera) roomCamera->SetActive(true);
    // Nobody asked for this one: the hub's frequency cap decides.
    if (auto* hub = dynamic_cast<RewardedAdHub*>(adHub.get()))
        hub->showUnaskedRewarded(app().time().unscaledTime - joinedAt_);
    app().log().info("Reklam gosterildi ");
    StartCoroutine(LoadMap(kLobbyScene));
}

void RoomMultiplayerMenu::OnDisconnected(std::string /*reason*/) {
    app().log().info("Disconnected from Photon");
    isPaused = false;
    if (roomCamera) roomCamera->SetActive(true);
    StartCoroutine(LoadMap(kLobbyScene));
}

Routine RoomMultiplayerMenu::LoadMap(std::string sceneName) {
    // Leaving a room and then losing the connection must not load the lobby twice.
    if (loading_) co_return;
    // Set before the first wait, so a second call during the fade already finds it and returns.
    loading_ = true;
    // Holds back network messages while the scene is being replaced, when their receivers may
    // already be gone.
    if (net::RoomClient* c = client()) c->setMessageQueueRunning(false);
    // Makes FadeScreen draw from the next OnGUI on; the second's wait below gives the fade time to
    // be seen.
    fadeDir = 1;
    co_await seconds(1);
    // The engine has no loading priorities: a load always runs at the end of the next frame.
    App& a = app();
    AsyncOperation op = a.LoadSceneAsync(sceneName);
    // Started without an owner, so the routine is not tied to this component's life.
    a.routines().start(nullptr, logWhenLoaded(a, op));
}

// Ends the subscription before the object its lambda points to disappears.
void RoomMultiplayerMenu::OnDestroy() { casFailed_.reset(); }

// ---- display ----

std::string RoomMultiplayerMenu::clockText(float secondsLeft) {
    // Rounding up keeps 00:00 for the moment the time is really over. 125.2 becomes 126, which
    // gives 2 minutes and 6 seconds, "02:06"; 59.3 becomes 60 and shows "01:00".
    float s = std::ceil(secondsLeft);
    int minutes = static_cast<int>(std::fmod(s / 60.0f, 60.0f));
    int secs = static_cast<int>(std::fmod(s, 60.0f));
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d:%02d", minutes, secs);
    return buf;
}

// Later drawing covers earlier drawing, so the fade comes last and lies over the list, the clock,
// the scores and the result.
void RoomMultiplayerMenu::OnGUI() {
    Gui& g = gui();
    const int W = app().screen().width;
    const int H = app().screen().height;
    if (guiSkin) g.skin = guiSkin;
    g.depth = 1;  // under the room's canvas (team choice, reward panel), over the 3D view
    g.color = Color::white();  // the boxes at full strength: the scene behind may be bright

    if (isPaused) {
        // The player list sits between the team buttons (the screen's middle band) and the Resume
        // and Leave row at the bottom, centred and sized from the screen. It is a box, not a window,
        // and drawn below the room's canvas, so a panel the canvas opens over it keeps its clicks.
        const Rect list = playerListRect(W, H);
        std::string title = "Room: " + (client() && client()->room() ? client()->room()->name : std::string()) +
                            " | Game Mode: " + gameMode;
        // MainMenu sizes its scroll view from this, so it must be set before the call. The view is
        // 4 units lower than the area opened below, which keeps it inside.
        listSize_ = Vector2(list.width - 20.0f, list.height - 44.0f);
        g.color = Color::white();
        g.Box(list, title);
        g.layout().BeginArea(Rect(list.x + 10.0f, list.y + 34.0f, list.width - 20.0f, list.height - 40.0f));
        MainMenu(0);
        g.layout().EndArea();
    }

    g.Box(Rect(static_cast<float>(W / 2 - 50), 45, 100, 30), clockText(currentRoundTime));

    GuiLayout& l = g.layout();
    if (gameMode == kModeTeamDeathmatch) {
        auto teamBar = [&](Rect bar, const AllTeams& team, Color color, int score) {
            l.BeginArea(bar);
            l.BeginHorizontal(g.style("box"), {Opt::Width(200), Opt::Height(30)});
            // Only the team's name takes its colour, adjusted for the dark box; the score goes
            // back to white.
            g.color = readableOnDark(color);
            l.Label(team.teamName + ":");
            l.Space(5);
            g.color = Color::white();
            l.Label(std::to_string(score));
            l.EndHorizontal();
            l.EndArea();
        };
        teamBar(teamBarRect(W, 1), team_1, team_1_Color, team1Score);
        teamBar(teamBarRect(W, 2), team_2, team_2_Color, team2Score);
    } else {
        g.color = Color::white();
        g.Box(Rect(static_cast<float>(W / 2 - 150), 80, 300, 30), "Leading Player: " + leadingPlayer);
    }

    g.color = Color::white();
    if (roundEnded) g.Box(Rect(static_cast<float>(W / 2 - 200), static_cast<float>(H / 2 - 100), 400, 30), finalText);

    FadeScreen();
}

// The two flexible spaces centre the text. The former colour is put back so that the heading does
// not tint what follows.
void RoomMultiplayerMenu::headerRow(const std::string& text, Color color) {
    Gui& g = gui();
    GuiLayout& l = g.layout();
    Color before = g.color;
    l.BeginHorizontal();
    l.FlexibleSpace();
    g.color = readableOnDark(color);
    l.Label(text);
    g.color = before;
    l.FlexibleSpace();
    l.EndHorizontal();
}

void RoomMultiplayerMenu::playerRow(const PlayerRef& p, const std::string& localName) {
    Gui& g = gui();
    GuiLayout& l = g.layout();
    g.color = p->nickname() == localName ? Color::yellow() : Color::white();
    // Tells an unset count from a real zero: the first shows "-", the second "0".
    auto known = [&](const char* key) {
        auto v = intProperty(p->properties(), key);
        return v ? std::to_string(*v) : std::string("-");
    };
    l.BeginHorizontal(g.style("box"));
    l.Label(p->nickname(), {Opt::Width(150)});
    l.Label("Kills: " + known(kPropKills), {Opt::Width(115)});
    l.Label("Deaths: " + known(kPropDeaths), {Opt::Width(115)});
    l.FlexibleSpace();
    if (auto ping = intProperty(p->properties(), kPropPing)) l.Label("Ping: " + std::to_string(*ping));
    l.EndHorizontal();
}

Rect RoomMultiplayerMenu::teamBarRect(int W, int team) {
    // The clock box reaches 50 to each side of the middle, so starting at 60 leaves a gap of 10.
    // At W = 1280 the bars cover 380 to 580 and 700 to 900, with the clock from 590 to 690.
    const float middle = static_cast<float>(W / 2);
    return Rect(team == 1 ? middle - 60.0f - 200.0f : middle + 60.0f, 45, 200, 30);
}

Rect RoomMultiplayerMenu::playerListRect(int W, int H) {
    // On 1920 x 1080 the width is capped at 900, the top is 604.8 and the height 928.8 - 8 - 604.8
    // = 316. On screens lower than about 427 the minimum height of 120 applies.
    const float w = std::min(static_cast<float>(W) * 0.9f, 900.0f);
    const float top = static_cast<float>(H) * 0.56f;
    const float h = std::max(120.0f, static_cast<float>(H) * 0.86f - 8.0f - top);
    return Rect((static_cast<float>(W) - w) * 0.5f, top, w, h);
}

// Draws the rows in the order FixedUpdate left in allPlayers, so each section runs from most kills
// to fewest.
void RoomMultiplayerMenu::MainMenu(int /*windowID*/) {
    Gui& g = gui();
    GuiLayout& l = g.layout();
    g.color = Color::white();
    // The returned scroll position is kept for the next call; without that the list would jump
    // back to the top.
    playerListScroll = l.BeginScrollView(playerListScroll, {Opt::Width(listSize_.x), Opt::Height(listSize_.y)});
    g.color = Color::white();  // full-strength text: a faded row is hard to read

    net::RoomClient* c = client();
    std::string localName = c ? c->localPlayer()->nickname() : std::string();
    auto teamOf = [](const PlayerRef& p) { return stringProperty(p->properties(), kPropTeamName); };
    // A player whose team is not set yet appears in no section in team deathmatch, but under "All
    // Players" in the other modes, where everyone except spectators is listed.
    if (gameMode == kModeTeamDeathmatch) {
        for (const AllTeams* team : {&team_1, &team_2}) {
            headerRow(team->teamName, team == &team_1 ? team_1_Color : team_2_Color);
            for (auto& p : allPlayers)
                if (p && teamOf(p) == team->teamName) playerRow(p, localName);
        }
    } else {
        headerRow("All Players", Color::green());
        for (auto& p : allPlayers)
            if (p && teamOf(p).value_or("") != kSpectators) playerRow(p, localName);
    }

    headerRow("- Spectators -", Color::green());
    for (auto& p : allPlayers) {
        if (!p || teamOf(p).value_or("") != kSpectators) continue;
        g.color = p->nickname() == localName ? Color::yellow() : Color::white();
        l.BeginHorizontal(g.style("box"));
        l.Label(p->nickname());
        l.FlexibleSpace();
        if (auto ping = intProperty(p->properties(), kPropPing)) l.Label("Ping: " + std::to_string(*ping));
        l.EndHorizontal();
    }
    l.EndScrollView();
}

void RoomMultiplayerMenu::FadeScreen() {
    if (fadeDir != 1) return;
    Gui& g = gui();
    const int W = app().screen().width;
    const int H = app().screen().height;
    // OnGUI runs twice a frame; the fade advances once per frame.
    if (g.isRepaint()) fadeValue = std::min(1.0f, fadeValue + 15 * app().time().deltaTime);
    g.color = Color(1, 1, 1, fadeValue);
    g.DrawTexture(Rect(0, 0, static_cast<float>(W), static_cast<float>(H)), blackScreen);
    g.color = Color::white();
    g.Label(Rect(static_cast<float>(W / 2 - 75), static_cast<float>(H / 2 - 15), 150, 30), "Loading...");
}

}  // namespace bm
