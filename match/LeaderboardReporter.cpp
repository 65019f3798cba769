/*
 * The first lookup on an App builds the default reporter and keeps it in that App's state; later
 * lookups return the same object until another is installed.
 */
#include "match/LeaderboardReporter.h"

#include "match/RecordingLeaderboard.h"
#include "platform/core/App.h"
#include "platform/kits/GameServices.h"
#include "platform/kits/Kits.h"

namespace bm {

namespace {

// Reports through the App's game-services kit.
class GameServicesLeaderboard : public LeaderboardReporter {
public:
    explicit GameServicesLeaderboard(App& app) : app_(app) {}
    void ReportScore(std::int64_t score, const std::string& leaderboardId, std::function<void(bool)> answered) override {
        kits(app_).gameServices().reportScore(score, leaderboardId, std::move(answered));
    }

private:
    App& app_;
};

struct ReporterState {
    std::shared_ptr<LeaderboardReporter> reporter;
};

}  // namespace

LeaderboardReporter& leaderboardReporter(App& app) {
    auto& s = app.state<ReporterState>();
    if (!s.reporter) s.reporter = std::make_shared<GameServicesLeaderboard>(app);
    return *s.reporter;
}

void setLeaderboardReporter(App& app, std::shared_ptr<LeaderboardReporter> reporter) {
    // A null pointer leaves the current reporter in place. Replacing one can destroy it, so don't
    // hold a reference from leaderboardReporter across this call.
    if (reporter) app.state<ReporterState>().reporter = std::move(reporter);
}

RecordingLeaderboard* recordingLeaderboard(App& app) {
    // Null when the installed reporter is of another type; the lookup may itself create the
    // default one.
    return dynamic_cast<RecordingLeaderboard*>(&leaderboardReporter(app));
}

}  // namespace bm
