#pragma once
// `brakmoor demo info FILE...`: what recorded matches hold, read from their demo files.
//
// It prints the room, the map and mode, each player's team, kills and deaths, the rounds and the
// kill feed, from one file or from the files of one room's rounds (given in any order). A file
// that is damaged or cut short is read up to the damage, which is said on standard error; the
// exit code is then 1 (2 for a file that is no demo at all, or for bad options).
#include <CLI/CLI.hpp>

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
    CLI::App* sub_;
    CLI::App* info_;
    std::vector<std::string> files_;
    bool json_ = false;
};

}  // namespace bm
