#pragma once
// The game-services kit: sign-in of the local player, a server-side access code for the account
// service, achievements and leaderboards with a built-in leaderboard screen. Every answer arrives
// on the App's main thread, in a later frame than the request.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/kits/Kit.h"

namespace bm {

struct GuiSkin;

enum class SignInStatus { Success, Canceled, NetworkError, InternalError, DeveloperError, NotAuthenticated };

const char* signInStatusName(SignInStatus status);

struct GameServicesUser {
    bool authenticated = false;
    std::string userName;  // display name
    std::string id;
};

struct AchievementState {
    std::string id;
    bool completed = false;
    double percentCompleted = 0;
};

class GameServices : public Kit {
public:
    // Makes this the active social platform.
    virtual void activate() = 0;
    virtual bool active() const = 0;
    virtual void authenticate(std::function<void(SignInStatus)> done) = 0;
    virtual GameServicesUser localUser() const = 0;
    // A one-time code that the account service exchanges for the player's identity. Empty when
    // the player is not signed in.
    virtual void requestServerSideAccess(bool forceRefreshToken, std::function<void(const std::string& code)> done) = 0;

    // No achievements while signed out.
    virtual void loadAchievements(std::function<void(const std::vector<AchievementState>&)> done) = 0;
    virtual void unlockAchievement(const std::string& id, std::function<void(bool success)> done) = 0;

    virtual void reportScore(std::int64_t score, const std::string& leaderboardId, std::function<void(bool success)> done) = 0;
    virtual void setDefaultLeaderboardForUI(const std::string& leaderboardId) = 0;
    virtual void showLeaderboardUI() = 0;
    // The look of the screens the services draw inside the game (the desktop's leaderboard), so
    // they match the game's own windows. A platform whose screens are its own ignores it.
    virtual void setScreenSkin(std::shared_ptr<GuiSkin> skin) { (void)skin; }
};

}  // namespace bm
