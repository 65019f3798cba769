#pragma once
// Game services on a desktop: one local player, signed in after `answerDelay` seconds with the
// configured status (Success unless told otherwise), achievements from a catalogue of ids and
// leaderboards of reported scores, all kept in "gameservices.json" in the profile directory
// (written to a temporary file and renamed, so a crash leaves the old or the new file). The
// leaderboard screen is a LeaderboardScreen window on a surviving object. Main thread only.
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/core/Ref.h"
#include "platform/kits/GameServices.h"
#include "platform/kits/Iso8601.h"

namespace bm {

class App;
class GameObject;
class LocalAuthBackend;

class LocalGameServices : public GameServices {
public:
    static constexpr const char* kFileName = "gameservices.json";
    static constexpr std::size_t kScoresKept = 100;

    struct Options {
        SignInStatus signInStatus = SignInStatus::Success;
        double answerDelay = 0.5;  // seconds until authentication answers
        std::string displayName = "Local Player";
        std::vector<std::string> achievementIds;  // besides the new-player achievement of the settings
        std::filesystem::path file;               // empty: <profile dir>/gameservices.json
    };
    struct Score {
        std::int64_t value = 0;
        std::string player;
        std::string time;  // ISO 8601
    };

    LocalGameServices(App& app, std::shared_ptr<LocalAuthBackend> backend, std::function<WallTime()> clock,
                      Options options, std::filesystem::path file, std::vector<std::string> achievementIds);

    void activate() override { active_ = true; }
    bool active() const override { return active_; }
    void authenticate(std::function<void(SignInStatus)> done) override;
    GameServicesUser localUser() const override;
    void requestServerSideAccess(bool forceRefreshToken, std::function<void(const std::string&)> done) override;
    void loadAchievements(std::function<void(const std::vector<AchievementState>&)> done) override;
    void unlockAchievement(const std::string& id, std::function<void(bool)> done) override;
    void reportScore(std::int64_t score, const std::string& leaderboardId, std::function<void(bool)> done) override;
    void setDefaultLeaderboardForUI(const std::string& leaderboardId) override { defaultLeaderboard_ = leaderboardId; }
    void showLeaderboardUI() override;
    void setScreenSkin(std::shared_ptr<GuiSkin> skin) override { screenSkin_ = std::move(skin); }

    void frame(App& app) override;

    const std::vector<Score>& scores(const std::string& leaderboardId) const;
    const std::string& defaultLeaderboard() const { return defaultLeaderboard_; }
    GameObject* leaderboardScreen() const { return screen_.get(); }
    Options& options() { return options_; }

private:
    void later(double delay, std::function<void()> work);
    void loadFile();
    void saveFile();

    App& app_;
    std::shared_ptr<LocalAuthBackend> backend_;
    std::function<WallTime()> clock_;
    Options options_;
    std::filesystem::path file_;
    std::vector<std::string> catalogue_;
    bool active_ = false;
    bool authenticated_ = false;
    bool authenticating_ = false;
    std::string playerId_;
    std::set<std::string> unlocked_;
    std::map<std::string, std::vector<Score>> boards_;
    std::string defaultLeaderboard_;
    struct Pending {
        double at;
        std::function<void()> work;
    };
    std::vector<Pending> pending_;
    Ref<GameObject> screen_;
    std::shared_ptr<GuiSkin> screenSkin_;
};

}  // namespace bm
