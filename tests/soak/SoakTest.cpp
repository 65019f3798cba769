// Fifty seeded bot matches of `brakmoor match --speed max` (every map, both modes, 8 bots, 2
// rounds), one a core, each on one thread. Every report must add up:
// kills equal deaths less suicides, each team's score equals its players' kills, every "killed"
// line of the feed names a counted death, and no App logged an error.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kMatches = 50;
constexpr int kRoundSeconds = 20;

// One planned match and, after play, its outcome. Map, mode and seed go in first; exit code and
// output are filled in by play().
struct MatchRun {
    std::string map;
    std::string mode;
    int seed = 0;
    // Stays -1 when the pipe can't be opened, so such a run fails the exit code check instead of
    // passing as an empty match.
    int exitCode = -1;
    std::string output;
};

// The game that plays the matches: this build's, or the one BM_SOAK_BRAKMOOR names (the test
// command gives its release build).
std::string brakmoor() {
    const char* other = std::getenv("BM_SOAK_BRAKMOOR");
    // A variable that is set but empty counts as unset and falls back on this build's path.
    return other && *other ? other : BM_BRAKMOOR_EXE;
}

MatchRun play(MatchRun run) {
    // The quotes keep a path with spaces in one piece for the shell. Standard error is dropped, so
    // the captured text is what the game writes to standard output, which must parse as one JSON
    // document.
    const std::string command = "'" + brakmoor() + "' match --speed max --threads 1 --bots 8 --map " +
                                run.map + " --mode " + run.mode + " --round-duration " +
                                std::to_string(kRoundSeconds) + " --rounds 2 --seed " + std::to_string(run.seed) +
                                " --report json 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return run;
    // The pipe is read to its end before pclose; a child with a long report would otherwise block
    // on a full pipe or lose its reader.
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, n);
    // pclose waits for the child and returns its wait status, not the bare exit code. Zero still
    // means a normal exit with code 0.
    run.exitCode = ::pclose(pipe);
    return run;
}

// Returns an empty string when no player has the name, which the feed check takes as an unknown
// killer.
std::string teamOfKiller(const nlohmann::json& players, const std::string& name) {
    for (const auto& p : players)
        if (p["name"] == name) return p["team"];
    return {};
}

TEST(Soak, FiftySeededBotMatchesAllAddUp) {
    std::vector<MatchRun> runs;
    const char* maps[] = {"Harbour", "Quarry", "Outpost", "Lumberyard"};
    const char* modes[] = {"TDM", "DM"};
    // The map changes with each seed and the mode every four: seed 1 is Quarry in TDM, seed 4
    // Harbour in DM, seed 8 Harbour in TDM. The eight pairs therefore repeat every eight seeds.
    for (int seed = 1; seed <= kMatches; ++seed)
        runs.push_back({maps[seed % 4], modes[(seed / 4) % 2], seed, -1, {}});

    // One match a core (each plays on one thread), at least two at a time.
    const std::size_t workers = std::max(2u, std::thread::hardware_concurrency());
    // Sized before the threads start, so each result goes into its own slot without a lock and the
    // vector never moves.
    std::vector<MatchRun> done(runs.size());
    // fetch_add gives each index to one thread; a thread leaves its loop once it draws an index
    // past the end.
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> pool;
    for (std::size_t w = 0; w < std::min(workers, runs.size()); ++w)
        pool.emplace_back([&] {
            for (std::size_t i; (i = next.fetch_add(1)) < runs.size();) done[i] = play(runs[i]);
        });
    // The threads hold references to these locals and write to done, so they must finish before
    // the results are read.
    for (auto& t : pool) t.join();

    int kills = 0, deaths = 0, suicides = 0, lines = 0;
    for (const MatchRun& run : done) {
        const std::string what = run.map + " " + run.mode + " seed " + std::to_string(run.seed);
        ASSERT_EQ(run.exitCode, 0) << what;
        // With exceptions off, bad JSON gives a discarded value, and the failure message can then
        // show the raw output.
        nlohmann::json r = nlohmann::json::parse(run.output, nullptr, false);
        ASSERT_FALSE(r.is_discarded()) << what << ": " << run.output;
        EXPECT_TRUE(r["completed"].get<bool>()) << what;
        EXPECT_GE(r["rounds_played"].get<int>(), 2) << what;
        EXPECT_TRUE(r["errors"].empty()) << what << ": " << r["errors"].dump();
        int k = 0, d = 0, s = 0;
        std::map<std::string, int> teamKills, countedDeaths;
        for (const auto& p : r["players"]) {
            k += p["kills"].get<int>();
            d += p["deaths"].get<int>();
            s += p["suicides"].get<int>();
            teamKills[p["team"]] += p["kills"].get<int>();
            // A suicide is counted among the deaths as well, so five deaths with two suicides
            // leave three that the feed must name.
            countedDeaths[p["name"]] = p["deaths"].get<int>() - p["suicides"].get<int>();
        }
        EXPECT_EQ(k, d - s) << what << ": kills equal deaths less suicides";
        // In DM the first score holds the kills of all players together and the second stays 0.
        const int blue = run.mode == "TDM" ? teamKills["Team Blue"] : k;
        EXPECT_EQ(r["team_scores"]["Team1Score"].get<int>(), blue) << what;
        EXPECT_EQ(r["team_scores"]["Team2Score"].get<int>(), run.mode == "TDM" ? teamKills["Team Red"] : 0) << what;
        std::map<std::string, int> killedLines;
        for (const auto& line : r["kill_feed"]) {
            const std::string text = line;
            // In "A killed B" the match is at 1 and the victim's name starts at 9, as the searched
            // text is 8 characters long.
            const auto at = text.find(" killed ");
            if (at == std::string::npos) continue;
            EXPECT_FALSE(teamOfKiller(r["players"], text.substr(0, at)).empty()) << what << ": " << text;
            ++killedLines[text.substr(at + 8)];
            ++lines;
        }
        // Indexing killedLines gives 0 for a name without a line, so players nobody killed are
        // compared as well.
        for (const auto& [victim, n] : countedDeaths)
            EXPECT_EQ(killedLines[victim], n) << what << ": the feed's kills of " << victim;
        EXPECT_EQ(r["refusals"]["undeclared_calls"].get<int>() + r["refusals"]["forbidden_senders"].get<int>() +
                      r["refusals"]["bad_values"].get<int>() + r["refusals"]["forbidden_writes"].get<int>(),
                  0)
            << what << ": honest bots send nothing that is refused";
        kills += k;
        deaths += d;
        suicides += s;
    }
    std::cout << "soak: " << done.size() << " matches, " << kills << " kills, " << deaths << " deaths, " << suicides
              << " suicides, " << lines << " kill lines\n";
}

}  // namespace
