#pragma once
// One demo file replayed through the game: an App on a profile of its own (a viewer earns
// nothing and changes nothing of the player's), an in-memory network, and a DemoReplay serving
// the recording on it. The App starts in the lobby, which connects as it always does; the
// playback then joins the recorded room, the lobby loads its map, and once the map's room
// controller runs a ReplayView is added to the scene and the replay plays.
//
// step() is one frame: the replay moves on by the frame's real time (times its speed), then the
// App runs the frame. A window is opened by the caller (installRenderer on app()) before the
// first step.
//
// PlaybackTally reads what the viewer's game shows, frame by frame, across the files of a match
// replayed one after another: each player's team, kills and deaths (the round restart sets them
// back to zero, so the last value before a reset is banked), the team scores, each kill feed
// line as it appears, and where each player's character was last shown (none when he had no
// character then; a player who left keeps where he was last).
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "demo/DemoFile.h"
#include "platform/core/Signal.h"
#include "platform/math/Vector3.h"

namespace bm {
class App;
namespace demo {
class DemoReplay;
}
namespace net {
class InMemoryNetwork;
}
}  // namespace bm

namespace bm::content {

class ReplayView;

// A counter the round restart sets back to zero, over the rounds: the last value before each
// reset is kept.
struct RoundCounter {
    int banked = 0, last = 0;
    void set(int v) {
        if (v < last) banked += last;
        last = v;
    }
    int total() const { return banked + last; }
};

struct PlaybackOptions {
    bool headless = true;
    int width = 1280;
    int height = 720;
    std::uint64_t seed = 1;
    double speed = 1;
};

class PlaybackTally {
public:
    struct Player {
        std::string name;
        std::string team;
        int kills = 0;
        int deaths = 0;
        std::optional<Vector3> position;
    };

    // Reads this frame of `app` (which replays one file of the match).
    void frame(App& app);

    std::vector<Player> players() const;
    int team1Score() const { return team1_.total(); }
    int team2Score() const { return team2_.total(); }
    const std::vector<std::string>& killFeed() const { return feed_; }

    std::string toJson(const std::string& room, const std::string& map, const std::string& mode, double seconds,
                       int rounds) const;

private:
    using Banked = RoundCounter;
    struct Seat {
        std::string team;
        Banked kills, deaths;
        std::optional<Vector3> position;
    };
    Seat& seat(const std::string& name);

    std::vector<std::string> order_;  // names as they were first seen
    std::map<std::string, Seat> seats_;
    Banked team1_, team2_;
    std::vector<std::string> feed_;
};

class DemoPlayback {
public:
    DemoPlayback(demo::Demo demo, PlaybackOptions options);
    ~DemoPlayback();
    DemoPlayback(const DemoPlayback&) = delete;
    DemoPlayback& operator=(const DemoPlayback&) = delete;

    App& app() { return *app_; }
    demo::DemoReplay& replay() { return *replay_; }
    // The view in the map scene (null before the map is loaded).
    ReplayView* view() const;

    // Loads the lobby; the first step() connects from there.
    void start();
    void step(float dt);
    // The map is loaded and the replay plays.
    bool playing() const;
    // Every record was sent and a last second of frames applied it.
    bool finished() const { return finishedFrames_ >= kSettleFrames; }
    // Seconds of the recording played so far.
    double position() const;

private:
    static constexpr int kSettleFrames = 50;

    PlaybackOptions options_;
    std::filesystem::path profile_;
    std::shared_ptr<net::InMemoryNetwork> network_;
    std::unique_ptr<demo::DemoReplay> replay_;
    std::unique_ptr<App> app_;
    bool joinAsked_ = false;
    int finishedFrames_ = 0;
};

}  // namespace bm::content
