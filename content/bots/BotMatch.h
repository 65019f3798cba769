#pragma once
// A whole bot match, headless: N bot Apps (each with its own profile directory, physics and room
// client) on an embedded ENet room server on loopback, or on a given server. The first bot creates
// the room from the lobby with the map and mode, the others join it by name, every bot picks a
// team (alternating in team deathmatch) and plays until K rounds have ended. The frames run in
// real time, since the round clock is the room server's clock.
//
// At CPU speed (MatchSpeed::Max) the match brings its own room server on an in-memory network
// whose clock is virtual: each step moves the clock one frame on, gives the server one turn and
// then runs one frame of every bot, on as many threads as asked. What the bots send is handed to
// the network after the frames, in seat order (DeferredTransport), so one seed always plays the
// same match, whatever the number of threads. What differs from a real-time match: no datagrams
// (nothing is lost or reordered, nothing waits in a socket), the server takes exactly one turn per
// frame instead of one a millisecond (a message still reaches the other bots one frame after it
// was sent, as on loopback), and no frame is late or squeezed by a busy machine.
//
// The report tallies each player's "Kills" and "Deaths" and the room's team scores across rounds
// (each round restart resets them, so the last value before a reset is banked; every change is
// seen, as the client reports it, so a reset and a new kill in one frame lose nothing), counts
// each player's suicides, keeps the kill feed lines every App showed, sums what the Apps and the
// embedded server refused from peers, and collects the error lines of every App's log.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "content/bots/Bot.h"

namespace bm {
class App;
namespace server {
class EmbeddedServer;
class RoomServer;
class RoomObserver;
}
namespace net {
class InMemoryNetwork;
class Transport;
}
}

namespace bm::content {

enum class MatchSpeed {
    RealTime,  // ENet on loopback (or the given server), frames paced by the wall clock
    Max,       // an in-memory network and server on a virtual clock, as fast as the CPU goes
};

struct BotMatchOptions {
    int bots = 4;
    std::string map;            // empty: the first map
    std::string mode = "DM";    // "TDM" or "DM"
    int roundDuration = 60;     // seconds
    int rounds = 1;
    std::uint64_t seed = 1;
    std::string server;         // "HOST:PORT"; empty: an embedded server on loopback
    float dt = 1.0f / 50.0f;    // seconds per frame
    double timeLimit = 0;       // real seconds before the match gives up; 0: derived from the rounds
    bool paced = true;          // frames in real time (the round clock is the server's clock)
    bool passive = false;       // the bots stand still and never fire (targets for a player)
    MatchSpeed speed = MatchSpeed::RealTime;
    int threads = 0;            // at CPU speed: threads running the bots' frames; 0: one per core
    // Sees the embedded (or in-memory) server's rooms, e.g. to record them; outlives the match.
    server::RoomObserver* observer = nullptr;
};

struct BotPlayerResult {
    std::string name;
    std::string team;
    int kills = 0;
    int deaths = 0;
    int suicides = 0;  // deaths that credited no other player with a kill
    // Where the player's character stood when the report was made (none: no character then).
    std::optional<Vector3> position = std::nullopt;
};

// What the Apps and the embedded server refused from peers: calls no component declared, calls
// from a sender the call does not allow, values outside what the game produces, and writes of
// master-only room keys by other clients (the server's count; 0 on a given server).
struct RefusalCounts {
    std::uint64_t undeclaredCalls = 0;
    std::uint64_t forbiddenSenders = 0;
    std::uint64_t badValues = 0;
    std::uint64_t forbiddenWrites = 0;
};

struct BotMatchReport {
    std::string map;
    std::string mode;
    int roundsPlayed = 0;
    std::vector<BotPlayerResult> players;
    int team1Score = 0;
    int team2Score = 0;
    std::vector<std::string> killFeed;
    std::vector<std::string> errors;
    RefusalCounts refusals;
    bool completed = false;  // the rounds ended before the time limit

    std::string toJson() const;
};

// The checks of an options set: empty when they are usable, else why not.
std::string validate(const BotMatchOptions& options);

class BotMatch {
public:
    explicit BotMatch(BotMatchOptions options);
    ~BotMatch();
    BotMatch(const BotMatch&) = delete;
    BotMatch& operator=(const BotMatch&) = delete;

    // Starts the server (unless one is given) and the bot Apps; false with `error` set.
    bool start(std::string* error);
    // One frame of every bot App (and the bookkeeping of the report).
    void step();
    // Steps until `done` holds or `seconds` passed (of real time; at CPU speed, of the match's
    // clock); true when done.
    bool runUntil(const std::function<bool()>& done, double seconds);
    // Runs until K rounds have ended (or the time limit) and returns the report. `onFrame`, when
    // given, runs after every frame; when it returns false the match ends there, not completed.
    BotMatchReport run(const std::function<bool()>& onFrame = {});
    BotMatchReport report() const;

    // Takes bot `index` out of the match: its App leaves the room and quits, as a closed game
    // does.
    void removeBot(std::size_t index);

    std::size_t botCount() const;
    App* app(std::size_t index);  // null once removed
    Bot* bot(std::size_t index);
    int roundsPlayed() const { return roundsPlayed_; }
    const BotMatchOptions& options() const { return options_; }
    const std::string& serverAddress() const { return address_; }

private:
    void tally();
    bool atCpuSpeed() const { return network_ != nullptr; }

    BotMatchOptions options_;
    std::unique_ptr<server::EmbeddedServer> server_;
    // At CPU speed: the in-memory network, its server host and the server, serviced by step().
    std::shared_ptr<net::InMemoryNetwork> network_;
    std::unique_ptr<net::Transport> host_;
    std::unique_ptr<server::RoomServer> roomServer_;
    class FramePool;
    std::unique_ptr<FramePool> pool_;  // null: the frames run on the caller's thread
    std::string address_;
    std::filesystem::path profiles_;  // the bots' profile directories are in here
    struct Seat;
    std::vector<std::unique_ptr<Seat>> seats_;
    int roundsPlayed_ = 0;
    std::vector<std::string> errors_;
    // A counter that a round restart resets: the last value before each reset is banked.
    struct Banked {
        int banked = 0;
        int last = 0;
        void see(int value);
        int total() const { return banked + last; }
    };
    struct PlayerTally {
        std::string name;
        std::string team;
        Banked kills, deaths;
        int suicides = 0;
        RefusalCounts refusals;
    };
    std::vector<PlayerTally> players_;  // one per bot seat
    // Per App: each sees the room's reset at its own moment, so each banks on its own.
    std::vector<std::pair<Banked, Banked>> teamScores_;
    std::vector<std::pair<double, std::string>> feedLines_;  // merged over the Apps
    double clock_ = 0;
};

}  // namespace bm::content
