#pragma once
// A leaderboard that keeps every report in memory and answers at once with success, for tests
// that read the reports back.
#include <cstdint>
#include <string>
#include <vector>

#include "match/LeaderboardReporter.h"

namespace bm {

class RecordingLeaderboard : public LeaderboardReporter {
public:
    struct Report {
        std::string leaderboardId;
        std::int64_t score = 0;
    };

    void ReportScore(std::int64_t score, const std::string& leaderboardId,
                     std::function<void(bool success)> answered) override;

    const std::vector<Report>& reports() const { return reports_; }

private:
    std::vector<Report> reports_;
};

// The App's reporter when it is a recording one; null otherwise.
RecordingLeaderboard* recordingLeaderboard(App& app);

}  // namespace bm
