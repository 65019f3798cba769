#pragma once
// `brakmoor match`: a whole bot match, headless, with a JSON report on standard output.
//
//   brakmoor match --bots N --map M --mode TDM|DM --round-duration S --rounds K --seed X
//                  [--server HOST:PORT] [--speed realtime|max] [--threads T] [--record DIR] --report json
//   brakmoor match --list-maps
//
// --speed max plays the match on an in-memory network with a virtual clock, as fast as the CPU
// allows, on T threads (BotMatch.h says what differs from a real-time match); real time is the
// default.
// --record writes the match's room into demo files in DIR (not with --server: that server records).
// --map defaults to the first map. Bad options are errors with exit code 2; a match that did not
// finish its rounds in time still prints its report and exits with 1.
#include <CLI/CLI.hpp>

#include <functional>
#include <iosfwd>
#include <string>

#include "content/bots/BotMatch.h"

namespace bm {

class MatchCommand {
public:
    // Registers the subcommand and its options on the program's command line.
    explicit MatchCommand(CLI::App& cli);

    bool selected() const { return sub_->parsed(); }
    // Runs the parsed command; the exit code. With `progress`, the match's kill feed, clock and
    // scores go there as it plays (main passes stderr when it is a terminal).
    int run(std::ostream& out, std::ostream& err, std::ostream* progress = nullptr);
    // The match ends early (reported, not completed) once this holds (Ctrl-C).
    void stopWhen(std::function<bool()> stop) { stop_ = std::move(stop); }

private:
    CLI::App* sub_;
    content::BotMatchOptions options_;
    bool listMaps_ = false;
    std::string report_ = "json";
    std::string speed_ = "realtime";
    std::string record_;
    std::function<bool()> stop_;
};

// The whole program for `brakmoor match ...` alone (tests use it); argv[0] is the program name.
int matchMain(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

}  // namespace bm
