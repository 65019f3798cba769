// `brakmoor match` options: the map list, and bad options as clear errors with exit code 2
// before any App or server starts.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "app/brakmoor/MatchCommand.h"
#include "content/Content.h"

namespace bm {
namespace {

// Runs the command inside the test process and captures both streams. The program and subcommand
// names are put in front, so callers pass the options alone: {"--list-maps"} reaches matchMain
// with a count of 3. Both string pointers must be valid, as they are written without a check.
int runMatch(std::vector<const char*> args, std::string* out, std::string* err) {
    args.insert(args.begin(), {"brakmoor", "match"});
    std::ostringstream o, e;
    const int code = matchMain(static_cast<int>(args.size()), args.data(), o, e);
    *out = o.str();
    *err = e.str();
    return code;
}

TEST(MatchCommand, ListMapsPrintsOneNameALine) {
    std::string out, err;
    EXPECT_EQ(runMatch({"--list-maps"}, &out, &err), 0) << err;
    std::string expected;
    // Built from the same list the game uses, so the order counts, and so does the newline after
    // the last name.
    for (const std::string& m : content::mapNames()) expected += m + "\n";
    EXPECT_EQ(out, expected);
}

TEST(MatchCommand, BadOptionsExitWithTwoAndSayWhy) {
    struct Case {
        std::vector<const char*> args;
        const char* says;
    };
    // Each message must name the option or the problem. Port 99999 is above 65535, the highest TCP
    // or UDP port, and the row with both --speed max and --server tests the pair, not one value.
    const std::vector<Case> cases = {
        {{"--bots", "0"}, "--bots"},
        {{"--bots", "many"}, "--bots"},
        {{"--mode", "CTF"}, "--mode"},
        {{"--map", "Atlantis"}, "unknown map"},
        {{"--round-duration", "1"}, "--round-duration"},
        {{"--rounds", "0"}, "--rounds"},
        {{"--report", "xml"}, "--report"},
        {{"--server", "localhost"}, "HOST:PORT"},
        {{"--server", "localhost:99999"}, "port"},
        {{"--frobnicate"}, "frobnicate"},
        {{"--speed", "fast"}, "--speed"},
        {{"--speed", "max", "--server", "localhost:7000"}, "--speed max"},
        {{"--threads", "65"}, "--threads"},
    };
    for (const Case& c : cases) {
        std::string out, err;
        EXPECT_EQ(runMatch(c.args, &out, &err), 2) << c.args.front();
        EXPECT_NE(err.find(c.says), std::string::npos) << c.args.front() << ": " << err;
        // Errors go to the error stream alone, so a caller that parses standard output finds
        // nothing there instead of a mixture.
        EXPECT_TRUE(out.empty()) << c.args.front();
    }
}

TEST(MatchCommand, TheReportIsOneJsonObjectWithTheNamedFields) {
    content::BotMatchReport r;
    r.map = "Harbour";
    r.mode = "TDM";
    r.roundsPlayed = 2;
    // Kills and deaths differ for each bot, so fields written in swapped order would be noticed.
    r.players = {{"Bot1", "Team Blue", 3, 1}, {"Bot2", "Team Red", 1, 3}};
    r.team1Score = 3;
    r.team2Score = 1;
    r.killFeed = {"Bot1 killed Bot2"};
    // The quotes test the escaping: written raw they would end the JSON string early, and parse
    // would throw.
    r.errors = {"[Bot2] something \"quoted\""};
    const auto j = nlohmann::json::parse(r.toJson());
    EXPECT_EQ(j.at("map"), "Harbour");
    EXPECT_EQ(j.at("mode"), "TDM");
    EXPECT_EQ(j.at("rounds_played"), 2);
    ASSERT_EQ(j.at("players").size(), 2u);
    EXPECT_EQ(j.at("players")[1].at("name"), "Bot2");
    EXPECT_EQ(j.at("players")[1].at("team"), "Team Red");
    EXPECT_EQ(j.at("players")[1].at("kills"), 1);
    EXPECT_EQ(j.at("players")[1].at("deaths"), 3);
    EXPECT_EQ(j.at("team_scores").at("Team1Score"), 3);
    EXPECT_EQ(j.at("team_scores").at("Team2Score"), 1);
    EXPECT_EQ(j.at("kill_feed")[0], "Bot1 killed Bot2");
    EXPECT_EQ(j.at("errors")[0], "[Bot2] something \"quoted\"");
}

}  // namespace
}  // namespace bm
