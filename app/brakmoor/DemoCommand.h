#pragma once
// `brakmoor demo info FILE...`: what recorded matches hold, read from their demo files.
//
// It prints the room, the map and mode, each player's team, kills and deaths, the rounds and the
// kill feed, from one file or from the files of one room's rounds (given in any order). A file
// that is damaged or cut short is read up to the damage, which is said on standard error; the
// exit code is then 1 (2 for a file that is no demo at all, or for bad options).
//
// `brakmoor demo replay FILE... [--report json]`: replays the files (one room's rounds, in their
// order) through the game without a window, as fast as the machine goes, and prints what the
// viewer's game showed: each player's team, kills, deaths and last position, the team scores and
// the kill feed. `brakmoor play --demo FILE` (playDemo) replays one file in the window.
#include <CLI/CLI.hpp>

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "demo/DemoFile.h"

namespace bm {

// What a set of demo files of one match says, as a match's report would.
struct DemoSummary {
    std::string room;
    std::string map;
    std::string mode;
    double seconds = 0;  // recorded time
    int rounds = 0;
    struct Player {
        std::string name;
        std::string team;
        int kills = 0;
        int deaths = 0;
    };
    std::vector<Player> players;  // in the order they first joined
    int team1Score = 0;
    int team2Score = 0;
    std::vector<std::string> killFeed;  // "killer middle killed", as the match shows it
    std::vector<std::string> gaps;      // stretches the recorder left out

    static DemoSummary of(const std::vector<demo::Demo>& demos);
    std::string toText() const;
    std::string toJson() const;
};

class DemoCommand {
public:
    explicit DemoCommand(CLI::App& cli);
    bool selected() const { return sub_->parsed(); }
    int run(std::ostream& out, std::ostream& err);

private:
    int info(std::ostream& out, std::ostream& err);
    int replay(std::ostream& out, std::ostream& err);

    CLI::App* sub_;
    CLI::App* info_;
    CLI::App* replay_;
    std::vector<std::string> files_;
    bool json_ = false;
    std::string report_ = "text";
    double speed_ = 1;
};

struct DemoWindowOptions {
    bool headless = false;
    int width = 1280;
    int height = 720;
    int frames = 0;  // 0: until the viewer ends it
    double dt = 1.0 / 60.0;
    std::string screenshot;
    std::uint64_t seed = 1;
    double speed = 1;
    // Returns true when the replay must stop (a signal).
    bool (*stop)() = nullptr;
};

// `brakmoor play --demo FILE`: the replay in the game's window (or headless for --frames).
int playDemo(const std::string& file, const DemoWindowOptions& options, std::ostream& out, std::ostream& err);

}  // namespace bm
