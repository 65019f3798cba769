#pragma once
// Deployment settings the match reads, one set per App. The values here are the development
// defaults; the deployment's settings file overrides them when it is loaded into the App.
#include <string>

namespace bm {

class App;

struct MatchSettings {
    // The game-services leaderboard (18 characters) that receives the kill score; the main menu's
    // leaderboard button shows the same board.
    std::string leaderboardId = "CgkIbrakmoorEAIQAQ";
};

MatchSettings& matchSettings(App& app);

}  // namespace bm
