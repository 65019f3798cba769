#include "match/LeaderboardReporter.h"

#include "match/RecordingLeaderboard.h"
#include "platform/core/App.h"

namespace bm {

namespace {
struct ReporterState {
    std::shared_ptr<LeaderboardReporter> reporter = std::make_shared<RecordingLeaderboard>();
};
}  // namespace

LeaderboardReporter& leaderboardReporter(App& app) { return *app.state<ReporterState>().reporter; }

void setLeaderboardReporter(App& app, std::shared_ptr<LeaderboardReporter> reporter) {
    if (reporter) app.state<ReporterState>().reporter = std::move(reporter);
}

RecordingLeaderboard* recordingLeaderboard(App& app) {
    return dynamic_cast<RecordingLeaderboard*>(&leaderboardReporter(app));
}

}  // namespace bm
