/*
 * Appends the report before calling back, so a callback that reads reports() already finds its own
 * entry.
 */
#include "match/RecordingLeaderboard.h"

namespace bm {

void RecordingLeaderboard::ReportScore(std::int64_t score, const std::string& leaderboardId,
                                       std::function<void(bool success)> answered) {
    reports_.push_back({leaderboardId, score});
    if (answered) answered(true);
}

}  // namespace bm
