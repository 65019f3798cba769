/*
 * Turns the command line into match options, plays the match and maps its outcome to an exit code.
 * The constructor binds the options to the object's fields, parsing fills them, and run then
 * checks them, sets up recording if asked, and plays. The report is printed before the outcome is
 * judged, so an interrupted or unfinished match still leaves its JSON.
 */
#include "app/brakmoor/MatchCommand.h"

#include <iostream>
#include <optional>

#include "app/brakmoor/MatchProgress.h"

#include "content/Content.h"
#include "demo/DemoRecorder.h"
#include "demo/DemoWriter.h"

namespace bm {

// CLI11 keeps references to these fields and writes them while parsing, so the object must stay at
// the same address until the parse is done.
MatchCommand::MatchCommand(CLI::App& cli) {
    sub_ = cli.add_subcommand("match", "Run a headless bot match and print its report");
    sub_->add_flag("--list-maps", listMaps_, "Print the map names, one a line, and stop");
    sub_->add_option("--bots", options_.bots, "Number of bot players")->check(CLI::Range(1, 30));
    sub_->add_option("--map", options_.map, "Map scene (default: the first map)");
    sub_->add_option("--mode", options_.mode, "Game mode")->check(CLI::IsMember({"TDM", "DM"}));
    sub_->add_option("--round-duration", options_.roundDuration, "Seconds per round")->check(CLI::Range(5, 3600));
    sub_->add_option("--rounds", options_.rounds, "Rounds to play")->check(CLI::Range(1, 100));
    sub_->add_option("--seed", options_.seed, "Seed of the bots' choices");
    sub_->add_option("--server", options_.server, "Room server HOST:PORT (default: an embedded server)");
    sub_->add_option("--report", report_, "Report format")->check(CLI::IsMember({"json"}));
    sub_->add_option("--speed", speed_,
                     "realtime: on ENet, frames paced by the clock; max: on an in-memory network with a virtual "
                     "clock, as fast as the CPU allows")
        ->check(CLI::IsMember({"realtime", "max"}));
    sub_->add_option("--threads", options_.threads, "Threads running the bots' frames with --speed max (0: one per core)")
        ->check(CLI::Range(0, 64));
    sub_->add_option("--record", record_, "Record the match's room into demo files in this directory")
        ->check(CLI::ExistingDirectory)
        ->type_name("DIR");
}

int MatchCommand::run(std::ostream& out, std::ostream& err, std::ostream* progress) {
    if (listMaps_) {
        for (const std::string& name : content::mapNames()) out << name << "\n";
        return 0;
    }
    // The option's check lets through only the two names, so whatever is not "max" here is
    // "realtime".
    options_.speed = speed_ == "max" ? content::MatchSpeed::Max : content::MatchSpeed::RealTime;
    if (std::string why = content::validate(options_); !why.empty()) {
        err << "brakmoor match: " << why << "\n";
        return 2;
    }
    if (!record_.empty() && !options_.server.empty()) {
        err << "brakmoor match: --record needs the match's own server (a given server records with its own --record)\n";
        return 2;
    }
    // The recorder outlives the match, whose end closes the room's file.
    std::optional<demo::DemoWriter> demoWriter;
    // Declared after the writer it refers to, so it is destroyed before it. The optionals stay
    // empty without --record, yet live at function scope to outlast the match.
    std::optional<demo::DemoRecorder> recorder;
    if (!record_.empty()) {
        demo::RecorderOptions ro;
        ro.directory = record_;
        demoWriter.emplace(std::size_t{256} << 20, nullptr, nullptr);
        recorder.emplace(*demoWriter, ro);
        // Must be set before the match is constructed from these options below.
        options_.observer = &*recorder;
    }
    content::BotMatch match(options_);
    std::string error;
    if (!match.start(&error)) {
        err << "brakmoor match: cannot start the match: " << error << "\n";
        return 1;
    }
    std::optional<MatchProgress> shown;
    if (progress) shown.emplace(*progress, true);
    // Runs as the match plays; returning false ends it. The progress is updated before the stop
    // test, so the last look is shown even when stopping.
    content::BotMatchReport report = match.run([&] {
        if (shown) shown->update(match);
        return !(stop_ && stop_());
    });
    // Closes the status line first, so the JSON starts on its own line when both streams share a
    // terminal.
    if (shown) shown->finish();
    out << report.toJson() << "\n";
    // Asked again after the run, so the condition must stay true once it holds, as a signal flag
    // does. It comes before the completion test because an interrupted match is usually incomplete
    // too, and would otherwise exit with 1. 130 is the shell's code for SIGINT, 128 + 2.
    if (stop_ && stop_()) {
        err << "brakmoor match: interrupted after " << report.roundsPlayed << " of " << options_.rounds << " rounds\n";
        return 130;
    }
    if (!report.completed) {
        err << "brakmoor match: only " << report.roundsPlayed << " of " << options_.rounds
            << " rounds ended before the time limit\n";
        return 1;
    }
    return 0;
}

int matchMain(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
    CLI::App cli{"Brakmoor: an online first-person shooter"};
    // With no subcommand the parse fails, so run is reached only after "match" was given.
    cli.require_subcommand(1);
    MatchCommand command(cli);
    try {
        cli.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        out << cli.help();
        return 0;
    } catch (const CLI::ParseError& e) {
        err << "brakmoor: " << e.what() << "\n";
        return 2;
    }
    return command.run(out, err);
}

}  // namespace bm
