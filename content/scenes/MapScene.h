#pragma once
// Builds a map scene from its definition: lit floor, cover boxes, ramps and ladders with their
// surface tags; the spawn points of both teams; the weapon and ammunition pickups; the overview
// camera the room shows before a spawn; the control switch object (tagged "EnableHelper",
// switched off until the first spawn); the team-choice screen (a canvas with "Team Blue",
// "Team Red" and "Join Deathmatch" buttons); and the room object tagged "Network" with the room
// and round controller, the kill feed and the in-room chat. Beside them: the weapon unlocks
// (WeaponUnlocks on "WeaponUnlocks": the map's AWP and SR25 pickups appear only once bought in the
// workshop) and the timed-reward panel (EventManager and TimedClaimLog on "RewardCanvas", opened by
// the "RewardButton" of the team-choice screen).
#include "content/MapDefinition.h"

namespace bm {
class App;
class GameObject;
}

namespace bm::content {

inline constexpr int kRoomViewId = 1;  // the room object's scene view
inline constexpr const char* kTeamBlueButton = "TeamBlue";
inline constexpr const char* kTeamRedButton = "TeamRed";
inline constexpr const char* kJoinButton = "JoinDeathmatch";
inline constexpr const char* kResumeButton = "ResumeButton";  // the room menu: back to play
inline constexpr const char* kLeaveButton = "LeaveButton";    // the room menu: leave the room

void buildMapScene(App& app, const MapDefinition& map);

// A static, rendered box with a surface tag (cover, walls, ramps).
GameObject& addBox(App& app, const std::string& name, const Vector3& centre, const Vector3& size,
                   const std::string& surface);

}  // namespace bm::content
