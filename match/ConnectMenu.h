#pragma once
// The lobby screen, the controlling component of the lobby scene ("Lobby", build index 1). It
// connects afresh to the room service on every visit, keeps the list of open rooms, lets the
// player pick a name, join a listed room or fill in the create-room form (room name, player limit,
// game mode, map), creates or joins the room with the match protocol's options, and loads the
// room's map scene behind a fading loading picture once the room is joined. Everything is drawn
// with the immediate-mode GUI on a 1920 x 1080 reference canvas; the player's name is kept in the
// tamper-resistant store under "PlayerName".
//
// Decisions of this implementation:
// - "Continue" with no map in the list creates nothing and logs an error (there is no map name
//   to send).
// - The background loading priority and the screen's sleep timeout have no counterpart on this
//   engine's desktop back-ends, so those two steps do nothing.
// - The "No rooms created..." label stands inside the room list's scroll view, where the rows
//   would be.
// - A joined room whose "MapName" is no map of this game (another version's map, or a scene that
//   is no map) is left at once; the list shows "The room's map "NAME" is not in this version of
//   the game" below it.
// - A created room names "RefTime", "RoundDuration", "MapName" and "GameMode" master-only.
#include <memory>
#include <string>
#include <vector>

#include "match/AllMaps.h"
#include "platform/core/Component.h"
#include "platform/core/Signal.h"
#include "platform/gui/GuiSkin.h"
#include "platform/gui/TextureRef.h"
#include "platform/math/Vector2.h"
#include "platform/math/Vector3.h"
#include "platform/net/RoomTypes.h"
#include "platform/store/SecureValue.h"

namespace bm {

namespace net {
class RoomClient;
}

class ConnectMenu : public Component {
public:
    static constexpr const char* kPlayerNameKey = "PlayerName";
    static constexpr int kNameLength = 15;  // characters of the two text fields

    SecureBool cheat = false;
    float guiRatio = 0;
    float sWidth = 0;
    Vector3 GUIsF = Vector3::zero();
    std::shared_ptr<GuiSkin> guiSKin;
    TextureRef blackScreen;
    TextureRef top;
    TextureRef bottom;
    TextureRef oyunagirisresimi;
    int roundDuration = 600;
    std::vector<int> maxPlayersOptions;
    std::vector<AllMaps> allMaps;
    std::string newRoomName;
    std::string playerName;
    int maxPlayers = 0;
    int selectedMap = 0;
    std::string gameMode;
    Vector2 scroll;
    Vector2 mapScroll;
    float fadeValue = 0;
    int fadeDir = 0;
    std::vector<net::RoomInfo> allRooms;
    bool createRoom = false;
    bool connectingToRoom = false;
    bool refreshingRooms = false;
    // Why the last room could not be entered (its map is not a map of this game), shown under the
    // room list; empty when there is nothing to say.
    std::string message;

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnGUI() override;

    Routine RefreshRooms();
    Routine LoadMap(std::string sceneName);
    void CheckPlayerNameAndRoom();
    void ShowConnectMenu();
    void FadeScreen();

    // Room-service callbacks.
    void OnJoinedRoom();
    void OnJoinedLobby();
    void OnLeftRoom();
    void OnJoinRoomFailed(std::string code, std::string reason);
    void OnCreateRoomFailed(std::string code, std::string reason);
    void OnPlayerConnected(PlayerRef player);
    void OnConnectedToMaster();
    void OnDisconnected(std::string reason);

    // "Player " / "Room Name " followed by a random number from 111 to 998.
    std::string randomName(const char* prefix);

private:
    net::RoomClient* client() const;
    bool connected() const;
    bool isMapOfThisGame(const std::string& map) const;
    void storePlayerName();
    void showRoomList();
    void showCreateForm();
    void continueCreate();

    Subscription cheatAlert_;
    Subscription alterationAlert_;
};

}  // namespace bm
