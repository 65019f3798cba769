#pragma once
// The game-services leaderboard as the match sees it: report a score to a board, hear back once.
// Each App has one reporter, kept in the App's state so that several Apps in one process keep
// separate boards: the game-services kit's leaderboards unless another one (a recording one in
// tests) is installed.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace bm {

class App;

class LeaderboardReporter {
public:
    virtual ~LeaderboardReporter() = default;
    // Reports `score` to the board `leaderboardId`; `answered(success)` is called on the main
    // thread once the platform has answered, whatever the outcome.
    virtual void ReportScore(std::int64_t score, const std::string& leaderboardId,
                             std::function<void(bool success)> answered) = 0;
};

// The App's reporter: the game-services kit's until setLeaderboardReporter installs another.
LeaderboardReporter& leaderboardReporter(App& app);
void setLeaderboardReporter(App& app, std::shared_ptr<LeaderboardReporter> reporter);

}  // namespace bm
