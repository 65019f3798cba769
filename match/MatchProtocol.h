#pragma once
// Every name the match exchanges with other players, in one place: fixed values, player and room
// property keys, remote calls, the state stream's order, network templates' groups and the named
// messages that carry a hit, a kill or a respawn between objects on one device. Code uses these
// constants instead of literals so that a peer and this client can never drift apart by a typo.
#include <cstdint>

namespace bm::match {

// ---- fixed values ----
inline constexpr const char* kTeamBlue = "Team Blue";     // team 1; every deathmatch player carries it
inline constexpr const char* kTeamRed = "Team Red";       // team 2
inline constexpr const char* kSpectators = "Spectators";  // in the room, not spawned yet
inline constexpr const char* kModeTeamDeathmatch = "TDM";
inline constexpr const char* kModeDeathmatch = "DM";
inline constexpr const char* kGameVersion = "v0.0.1";
inline constexpr const char* kJoinedBattle = "battle";   // "PlayerJoinedTeam" argument of the deathmatch join button
inline constexpr double kKeepAliveInBackground = 45.0;   // seconds

// ---- player properties (each client writes only its own) ----
inline constexpr const char* kPropTeamName = "TeamName";  // string
inline constexpr const char* kPropKills = "Kills";        // int
inline constexpr const char* kPropDeaths = "Deaths";      // int
inline constexpr const char* kPropPing = "Ping";          // int, milliseconds
inline constexpr const char* kPropWeaponSkins = "WeaponSkins";  // string: the worn skins' item names, ";" between

// ---- room properties ----
inline constexpr const char* kRoomMapName = "MapName";              // string, at creation
inline constexpr const char* kRoomRoundDuration = "RoundDuration";  // int seconds, at creation
inline constexpr const char* kRoomGameMode = "GameMode";            // string, at creation
inline constexpr const char* kRoomRefTime = "RefTime";              // float server seconds, master client
inline constexpr const char* kRoomTeam1Score = "Team1Score";        // int
inline constexpr const char* kRoomTeam2Score = "Team2Score";        // int
inline constexpr int kDefaultRoundDuration = 600;

// ---- remote calls ----
inline constexpr const char* kRpcDoDamage = "DoDamage";                  // (float damage, player attacker), All
inline constexpr const char* kRpcDoSwapTeams = "DoSwapTeams";            // (), All
inline constexpr const char* kRpcSyncWeapons = "SyncWeaponsRPC";         // (string function, float value), Others
inline constexpr const char* kRpcSendChatMessage = "SendChatMessage";    // (string text, string team), All
inline constexpr const char* kRpcNetworkAddMessage = "networkAddMessage";  // (killer, killed, middle, team), All

// Function names carried by "SyncWeaponsRPC".
inline constexpr const char* kSyncMachineGun = "syncMachineGun";          // spread angle, degrees
inline constexpr const char* kSyncShotGun = "syncShotGun";                // pellet count as a float
inline constexpr const char* kSyncGrenadeLauncher = "syncGrenadeLauncher";  // initial speed
inline constexpr const char* kSyncKnife = "syncKnife";                    // 0

// ---- the player object's state stream: ten values, in this order ----
enum class StreamSlot : std::uint8_t {
    Position = 0,        // 3-vector, root world position
    Rotation,            // quaternion, root world rotation
    PlayerName,          // string
    LookPosition,        // 3-vector
    LookRotation,        // quaternion
    TeamName,            // string, the owner's "TeamName"
    MovementClip,        // string
    UpperBodyClip,       // string, or kNullClip
    WeaponName,          // string
    MovementClass,       // string: kWalking, kRunning, kCrouch or kProne
};
inline constexpr int kStreamValueCount = 10;
inline constexpr const char* kNullClip = "Null";
inline constexpr const char* kWalking = "Walking";
inline constexpr const char* kRunning = "Running";
inline constexpr const char* kCrouch = "Crouch";
inline constexpr const char* kProne = "Prone";

// ---- objects across the network ----
inline constexpr std::int32_t kPlayerObjectGroup = 0;
inline constexpr double kDestroyAfterDeath = 0.2;  // seconds from death to the owner's network destroy

// ---- named messages on one device ----
inline constexpr const char* kMsgApplyDamage = "ApplyDamage";                  // damage; upwards; no receiver required
inline constexpr const char* kMsgAddKillNotification = "AddKillNotification";  // victim's object name; room object
inline constexpr const char* kMsgPlayerJoinedTeam = "PlayerJoinedTeam";        // team name or "battle"; room object
inline constexpr const char* kMsgPlayerLeftRoom = "PlayerLeftRoom";            // player name; master's room object
inline constexpr const char* kMsgRespawnAfter = "RespawnAfter";                // local player's ragdoll
inline constexpr const char* kMsgClearCamera = "clearCamera";                  // other players' ragdolls
inline constexpr const char* kMsgSpawnPlayer = "SpawnPlayer";                  // team name; room object; receiver required
inline constexpr const char* kMsgSwapTeams = "SwapTeams";                      // room controller to the player object

// ---- scene tags ----
inline constexpr const char* kTagNetwork = "Network";            // the room object
inline constexpr const char* kTagEnableHelper = "EnableHelper";  // the control switch object
inline constexpr const char* kTagRemote = "Remote";              // root of every remote copy of a player object
inline constexpr const char* kTagPlayer = "Player";              // the local player's body
inline constexpr const char* kTagMainCamera = "MainCamera";

// ---- scenes ----
inline constexpr const char* kLobbyScene = "Lobby";

}  // namespace bm::match
