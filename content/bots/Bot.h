#pragma once
// A bot player: a small AI that plays one App through the input injection API only. Each frame,
// before the App runs it, think() reads what the player would see (the GUI's draw list, the UI
// canvas, the scene around the character) and presses keys, moves the mouse and clicks like a
// person at the keyboard: in the lobby it creates the room (the host bot) or joins it by name; in
// the map it presses its team's button, walks between waypoints (cover, pickups, ladders), looks
// for an opponent in sight, turns towards him, fires, reloads an empty weapon, switches weapons
// now and then, walks over pickups for ammunition and climbs ladders now and then.
//
// The bot's name is its stored profile name (the lobby reads "PlayerName" from the store), so it
// types nothing into the lobby's name field.
#include <cstdint>
#include <optional>
#include <random>
#include <string>

#include "platform/input/KeyCode.h"
#include "platform/math/Vector2.h"
#include "platform/math/Vector3.h"

namespace bm {
class App;
class DrawList;
struct DrawEntry;
class GameObject;
class Canvas;
}

namespace bm::content {

struct BotOptions {
    std::string name;
    bool host = false;          // creates the room; the others join it
    std::string roomName;       // the room the host creates and the others join
    std::string map;            // the host's choice in the create form
    std::string mode = "DM";    // "TDM" or "DM"
    int team = 1;               // the team button pressed in team deathmatch (1 or 2)
    std::uint64_t seed = 1;     // the bot's own choices (waypoints, switch times)
    bool passive = false;       // picks a team, then stands still and never fires: a practice target
};

// The lobby's "Join Room" button of the room row named `roomName` (the one closest in height to
// the room's name), as drawn last frame; null when that room is not listed.
const DrawEntry* joinButtonOf(const DrawList& list, const std::string& roomName);

class Bot {
public:
    enum class Phase { Lobby, Loading, ChoosingTeam, Playing };

    Bot(App& app, BotOptions options);
    // Lets go of every key it holds, so the App's input is as a person left it.
    ~Bot();
    Bot(const Bot&) = delete;
    Bot& operator=(const Bot&) = delete;

    // Reads the screen and the scene and injects this frame's input.
    void think(float dt);

    Phase phase() const { return phase_; }
    const BotOptions& options() const { return options_; }
    // The room name the host bot read from its create form (empty before it created one).
    const std::string& createdRoom() const { return createdRoom_; }
    void setRoomName(std::string name) { options_.roomName = std::move(name); }
    // From now on the bot stands still and never fires, as a passive one does.
    void holdFire() { options_.passive = true; }

    // Counters of what the bot did, for tests and the match report's sanity.
    struct Stats {
        int clicks = 0;
        int shotsHeld = 0;  // frames with the trigger held at an opponent
        int reloads = 0;
        int switches = 0;
        int ladderTrips = 0;
    };
    const Stats& stats() const { return stats_; }

private:
    void lobby();
    bool clickButton(std::string_view text);
    bool clickJoinOf(const std::string& roomName);
    void chooseTeam();
    void play(float dt);
    void releaseAll();
    void hold(KeyCode key, bool down);
    GameObject* findTarget(GameObject& me, const Vector3& eye);
    void turnTowards(GameObject& me, const Vector3& eye, const Vector3& point, float& yawError, float& pitchError);
    void pickWaypoint(GameObject& me);

    App& app_;
    BotOptions options_;
    Phase phase_ = Phase::Lobby;
    int cooldown_ = 0;   // frames until the next click, so each click lands in a frame of its own
    int formStep_ = 0;
    bool keys_[static_cast<int>(KeyCode::Count)] = {};
    std::optional<Vector3> waypoint_;
    bool waypointIsLadder_ = false;
    double waypointSince_ = 0;
    double nextSwitch_ = 0;
    double lastMoved_ = 0;
    Vector3 lastPosition_;
    double clock_ = 0;
    Stats stats_;
    std::string createdRoom_;
    std::mt19937_64 rng_;
    int singleFireGap_ = 0;
};

}  // namespace bm::content
