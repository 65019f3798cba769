/*
 * Builds the deployment settings in layers and checks their form. One table, all(), ties each
 * setting's name and environment variable to a member pointer, and find, load, secretValues and
 * malformed all work through it. load starts from the member defaults, applies the JSON file, then
 * the environment, and last runs malformed over the result. Bad content leads to a warning, not a
 * failure, so load still returns an object.
 */
#include "platform/kits/Settings.h"

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/core/Log.h"

namespace bm {

namespace {

bool allOf(const std::string& s, std::size_t length, bool (*ok)(char)) {
    if (s.size() != length) return false;
    for (char c : s)
        if (!ok(c)) return false;
    return true;
}
bool lowerHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }
bool upperHex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }
bool keyChar(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '-';
}
bool idChar(char c) { return keyChar(c); }
bool httpsUrl(const std::string& s) {
    // The prefix is 8 characters long, so at least one character must follow it.
    if (s.rfind("https://", 0) != 0 || s.size() <= 8) return false;
    // The cast matters where char is signed: UTF-8 bytes from 0x80 up would be negative there and
    // count as below the space.
    for (char c : s)
        if (static_cast<unsigned char>(c) <= ' ' || c == 0x7f) return false;
    return true;
}
bool webUrl(const std::string& s) { return httpsUrl(s) || (s.rfind("http://", 0) == 0 && s.size() > 7); }

bool wellFormed(std::string_view name, const std::string& v) {
    if (name == "adSdkKey") return allOf(v, 86, keyChar);
    if (name == "interstitialAdUnitId" || name == "rewardedAdUnitId") return allOf(v, 16, lowerHex);
    if (name == "leaderboardId" || name == "newPlayerAchievementId") return allOf(v, 18, idChar);
    if (name == "steamWebApiKey") return allOf(v, 32, upperHex);
    if (name == "steamApiBaseUrl" || name == "moreGamesUrl") return webUrl(v);
    // Names not listed above land here, so a new setting that is not an https address needs its
    // own line or malformed() will report it.
    return httpsUrl(v);
}

}  // namespace

// A setting needs a row here to be loaded, found or checked. Rows hold member pointers, not
// values, so one table serves every Settings object.
const std::vector<Settings::Info>& Settings::all() {
    static const std::vector<Info> infos = {
        {"adSdkKey", "BRAKMOOR_AD_SDK_KEY", true, &Settings::adSdkKey},
        {"interstitialAdUnitId", "BRAKMOOR_INTERSTITIAL_AD_UNIT_ID", false, &Settings::interstitialAdUnitId},
        {"rewardedAdUnitId", "BRAKMOOR_REWARDED_AD_UNIT_ID", false, &Settings::rewardedAdUnitId},
        {"leaderboardId", "BRAKMOOR_LEADERBOARD_ID", false, &Settings::leaderboardId},
        {"newPlayerAchievementId", "BRAKMOOR_NEW_PLAYER_ACHIEVEMENT_ID", false, &Settings::newPlayerAchievementId},
        {"privacyPolicyUrl", "BRAKMOOR_PRIVACY_POLICY_URL", false, &Settings::privacyPolicyUrl},
        {"communityInviteUrl", "BRAKMOOR_COMMUNITY_INVITE_URL", false, &Settings::communityInviteUrl},
        {"storeListingUrl", "BRAKMOOR_STORE_LISTING_URL", false, &Settings::storeListingUrl},
        {"moreGamesUrl", "BRAKMOOR_MORE_GAMES_URL", false, &Settings::moreGamesUrl},
        {"steamApiBaseUrl", "BRAKMOOR_STEAM_API_BASE_URL", false, &Settings::steamApiBaseUrl},
        {"steamWebApiKey", "BRAKMOOR_STEAM_WEB_API_KEY", true, &Settings::steamWebApiKey},
    };
    return infos;
}

// The result points into the static table, so callers do not own it; nullptr means the name,
// compared case-sensitively, is unknown.
const Settings::Info* Settings::find(std::string_view name) {
    for (auto& info : all())
        if (info.name == name) return &info;
    return nullptr;
}

Settings::Environment Settings::processEnvironment() {
    return [](const std::string& name) -> std::optional<std::string> {
        // Copied at once, because a later change to the environment may overwrite what getenv
        // returned. A variable set to nothing gives an empty string, not nullopt.
        if (const char* v = std::getenv(name.c_str())) return std::string(v);
        return std::nullopt;
    };
}

std::filesystem::path Settings::defaultFile(const std::filesystem::path& profileDir, const Environment& env) {
    // Calling an empty std::function would throw, so an env without a function is skipped, here
    // and in load.
    if (env)
        if (auto v = env(kFileVariable); v && !v->empty()) return *v;
    return profileDir / kFileName;
}

Settings Settings::load(const std::filesystem::path& file, const Environment& env, Log& log) {
    Settings s;
    std::error_code ec;
    // The error_code form of exists does not throw when the lookup fails.
    if (!file.empty() && std::filesystem::exists(file, ec)) {
        std::ifstream in(file, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        // The false argument turns parse exceptions off; broken JSON comes back as a discarded
        // value, tested below.
        nlohmann::json doc = nlohmann::json::parse(text.str(), nullptr, false);
        if (!in || doc.is_discarded() || !doc.is_object()) {
            log.warning("settings: " + file.string() + " is not a JSON object; it is ignored");
        } else {
            for (auto it = doc.begin(); it != doc.end(); ++it) {
                const Info* info = find(it.key());
                if (!info) {
                    log.warning("settings: unknown setting \"" + it.key() + "\" in " + file.string());
                } else if (!it.value().is_string()) {
                    log.warning("settings: " + it.key() + " in " + file.string() + " is not text; it is ignored");
                } else {
                    // Empty text from the file does replace the development value, whereas an
                    // empty environment variable is passed over below.
                    s.*(info->field) = it.value().get<std::string>();
                }
            }
        }
    }
    if (env)
        for (auto& info : all())
            if (auto v = env(std::string(info.environment)); v && !v->empty()) s.*(info.field) = *v;
    // This only warns: the malformed value stays in s.
    for (auto& name : s.malformed()) log.warning("settings: " + name + " does not have the expected form");
    return s;
}

const std::string& Settings::get(std::string_view name) const {
    // Static, so the reference returned for an unknown name stays valid after the call.
    static const std::string empty;
    const Info* info = find(name);
    return info ? this->*(info->field) : empty;
}

std::vector<std::string> Settings::secretValues() const {
    std::vector<std::string> out;
    for (auto& info : all())
        if (info.secret) out.push_back(this->*(info.field));
    return out;
}

std::vector<std::string> Settings::malformed() const {
    std::vector<std::string> out;
    for (auto& info : all())
        if (!wellFormed(info.name, this->*(info.field))) out.emplace_back(info.name);
    return out;
}

}  // namespace bm
