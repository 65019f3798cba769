#pragma once
// The settings the deployment supplies: ids, addresses and keys of the outside services.
//
// Sources, later ones winning: the development values below, the JSON settings file (an object of
// setting name to text, by default "settings.json" in the profile directory, or the file named by
// BRAKMOOR_SETTINGS_FILE), then one environment variable per setting (BRAKMOOR_AD_SDK_KEY, ...; see
// all()). The development values have the forms the services use, so a fresh checkout runs.
//
// Secrets (the ad SDK key and the Steam Web API key) are never logged or shown. Nothing of any
// value is logged at all: problems are reported by setting name only.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bm {

class Log;

class Settings {
public:
    using Environment = std::function<std::optional<std::string>(const std::string& name)>;

    struct Info {
        std::string_view name;         // key in the settings file
        std::string_view environment;  // environment variable
        bool secret;
        std::string Settings::*field;
    };

    static constexpr const char* kFileName = "settings.json";
    static constexpr const char* kFileVariable = "BRAKMOOR_SETTINGS_FILE";

    // Ad mediation.
    std::string adSdkKey = "brakmoor-local-development-ad-mediation-sdk-key_for-desktop-builds-only-0123456789abcd";
    std::string interstitialAdUnitId = "3f9a1c0e7b2d4a58";
    std::string rewardedAdUnitId = "c41e8b07d2a95f36";
    // Game services.
    std::string leaderboardId = "CgkIbrakmoorEAIQAQ";
    std::string newPlayerAchievementId = "CgkIbrakmoorEAIQAg";
    // Pages opened in the browser or shared.
    std::string privacyPolicyUrl = "https://brakmoor.example/privacy-policy.html";
    std::string communityInviteUrl = "https://chat.brakmoor.example/invite/brakmoor";
    std::string storeListingUrl = "https://store.brakmoor.example/apps/details?id=com.brakmoor.game";
    std::string moreGamesUrl = "https://store.brakmoor.example/apps/developer?id=Brakmoor";
    // Steam Web API (profile lookup).
    std::string steamApiBaseUrl = "https://api.steampowered.com";
    std::string steamWebApiKey = "0A1B2C3D4E5F60718293A4B5C6D7E8F9";

    static const std::vector<Info>& all();
    static const Info* find(std::string_view name);

    // The process environment.
    static Environment processEnvironment();
    // The settings file of a profile directory (BRAKMOOR_SETTINGS_FILE wins when set).
    static std::filesystem::path defaultFile(const std::filesystem::path& profileDir, const Environment& env);
    // Development values, then the file (a missing file is fine), then the environment. Problems
    // (unreadable file, unknown names, values of the wrong form) go to the log by name only.
    static Settings load(const std::filesystem::path& file, const Environment& env, Log& log);

    const std::string& get(std::string_view name) const;
    // Every secret's current value, so that callers can check what must not appear anywhere.
    std::vector<std::string> secretValues() const;
    // Names of settings whose value does not have the form its service expects.
    std::vector<std::string> malformed() const;
};

}  // namespace bm
