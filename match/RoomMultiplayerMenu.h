#pragma once
// The room and round controller on the room object of every map scene (the object tagged
// "Network", beside the kill feed and the chat). It prepares the local player's properties, takes
// the round's length, mode and start time from the room, shows the team choice, spawns, respawns
// and swaps the local player's character across the network, keeps the round clock, ends and
// restarts rounds, publishes the ping, draws the room's display and scoreboard, and returns to the
// lobby when the player leaves the room or loses the connection.
//
// Decisions of this implementation:
// - A room whose "RefTime" (non-master clients) or "RoundDuration" is not set yet when the
//   controller starts is waited for: the clock stays unset (no round end) until both are present.
// - A client that becomes master client while its restart waits for a new "RefTime" writes the
//   new round itself, so no round hangs when the old master leaves at the wrong moment.
// - A team without spawn points logs an error and spawns at a point of the other team's list.
// - Team-score increments are check-and-set writes that are retried when another client of the
//   same team scored at the same moment (see RaiseTeamScore).
// - A scoreboard row of a player whose "Kills" or "Deaths" is not set yet shows "-" there.
// - Leaving the room and losing the connection start one lobby load, not two.
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Signal.h"
#include "platform/gui/GuiSkin.h"
#include "platform/gui/TextureRef.h"
#include "platform/gui/ui/RectTransform.h"
#include "platform/math/Color.h"
#include "platform/math/Rect.h"
#include "platform/math/Vector2.h"
#include "platform/render/ScreenSettings.h"

namespace bm {

namespace net {
class RoomClient;
}
class Network;

// One team of the room: its name (set at start) and its spawn points (scene data).
struct AllTeams {
    std::string teamName;
    std::vector<Ref<GameObject>> spawnPoints;
};

class RoomMultiplayerMenu : public Component {
public:
    // ---- scene data ----
    std::shared_ptr<GuiSkin> guiSkin;
    std::string playerPrefab;   // template name for team 1 and for deathmatch
    std::string team2PlayerPrefab;  // template name for team 2
    TextureRef blackScreen;
    Ref<GameObject> roomCamera;
    Ref<GameObject> TeamRed;
    Ref<GameObject> TeamBlue;
    Ref<GameObject> JoinDeathmatch;
    Ref<GameObject> Canvas;
    Ref<RectTransform> roomMenuPanel;
    Ref<Component> adHub;  // a component implementing RewardedAdHub, found at start
    AllTeams team_1;
    AllTeams team_2;
    Color team_1_Color = Color::cyan();
    Color team_2_Color = Color::yellow();

    // ---- state ----
    bool isPaused = false;
    Ref<GameObject> enableHelper;
    bool playerList = false;
    std::vector<Resolution> resolutions;
    std::vector<std::string> QualityNames;
    int resolutionIndex = 3;
    Vector2 playerListScroll;
    Ref<GameObject> Player;
    int fadeDir = 0;
    float fadeValue = 0;
    float updateRate = 5;
    float nextUpdateTime = 0;
    std::vector<PlayerRef> allPlayers;
    std::vector<Ref<GameObject>> allSpawnPoints;
    int roundDuration = 0;
    float referenceTime = 0;
    float currentRoundTime = 0;
    std::string gameMode;
    bool roundEnded = false;
    int team1Score = 0;
    int team2Score = 0;
    std::string finalText;
    std::string leadingPlayer;

    void Awake() override;
    void Start() override;
    void Update() override;
    void FixedUpdate() override;
    void OnGUI() override;
    void OnDestroy() override;

    Routine RoundEnded();
    Routine Restart();
    void TeamRedSelect();
    void TeamBlueSelect();
    void JoinButton();
    void Resume() { isPaused = false; }
    void SpawnPlayer(std::string teamName);
    void SwapTeams(std::string teamName);
    void LeaveRoom();
    Routine LoadMap(std::string sceneName);
    void OnLeftRoom();
    void OnDisconnected(std::string reason);
    static int SortPlayers(const PlayerRef& a, const PlayerRef& b);

    // Adds one to the room's "Team1Score" or "Team2Score" with a check-and-set write; a write that
    // loses against another client's increment is sent again on the new value.
    void RaiseTeamScore(const std::string& key);

    // False until the room's "RoundDuration" and "RefTime" have been taken.
    bool roundKnown() const { return roundKnown_; }
    // "{0:00}:{1:00}" of the seconds left, rounded up, minutes modulo 60.
    static std::string clockText(float secondsLeft);
    void MainMenu(int windowID);
    // Where the room menu lists the players on a W x H screen.
    static Rect playerListRect(int W, int H);
    // A team's score bar at the top, either side of the round clock and clear of it at any width
    // (team 1 left, team 2 right).
    static Rect teamBarRect(int W, int team);
    void FadeScreen();

private:
    net::RoomClient* client() const;
    void teamButton(const std::string& teamName, const std::string& messageArgument);
    bool tryTakeRound();
    void writeNewRound();
    Routine WaitForRound();
    void playerRow(const PlayerRef& p, const std::string& localName);
    void headerRow(const std::string& text, Color color);

    bool roundKnown_ = false;
    bool loading_ = false;
    double joinedAt_ = 0;            // real seconds of the App when this room's scene started
    bool reopenTeamChoice_ = false;  // the round ended while the player was choosing a team
    Vector2 listSize_{880, 400};     // the player list's scroll view, set from the screen each frame
    Subscription casFailed_;
};

}  // namespace bm
