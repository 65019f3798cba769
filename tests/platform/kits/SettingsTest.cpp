/*
 * Checks how settings are put together from built-in defaults, a JSON file and environment
 * variables, and what is logged when an entry is unusable. The environment is passed in as a
 * function, so the tests never change the real process environment. Each load writes to its own
 * Log, which is then searched for the expected message and for values that must stay out of it.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "platform/core/Log.h"
#include "platform/kits/Settings.h"
#include "tests/fixtures/TestApp.h"

namespace bm {
namespace {

// The map is copied into the returned function, which therefore stays usable after the argument is
// gone. A name that is not in the map gives nullopt, which is distinct from a variable set to an
// empty text.
Settings::Environment envOf(std::map<std::string, std::string> vars) {
    return [vars](const std::string& name) -> std::optional<std::string> {
        auto it = vars.find(name);
        if (it == vars.end()) return std::nullopt;
        return it->second;
    };
}

void write(const std::filesystem::path& p, const std::string& text) {
    std::ofstream out(p);
    out << text;
}

bool logHolds(const Log& log, const std::string& value) {
    for (auto& l : log.lines())
        if (l.text.find(value) != std::string::npos) return true;
    return false;
}

TEST(Settings, DevelopmentValuesHaveTheFormsOfTheServices) {
    Settings s;
    EXPECT_TRUE(s.malformed().empty());
    EXPECT_EQ(s.adSdkKey.size(), 86u);
    // Lookup by name must reach the same value as the field of that name.
    EXPECT_EQ(s.get("rewardedAdUnitId"), s.rewardedAdUnitId);
    EXPECT_EQ(s.secretValues(), (std::vector<std::string>{s.adSdkKey, s.steamWebApiKey}));
}

TEST(Settings, FileThenEnvironmentOverride) {
    test::TempDir dir;
    auto file = dir.path() / "settings.json";
    write(file, R"({"leaderboardId":"CgkIfromthefileLB1","steamWebApiKey":"FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF"})");
    Log log;
    // The Steam key is given in both places and the environment wins. The leaderboard id is only
    // in the file, and the ad key is in neither, so it keeps its default.
    auto s = Settings::load(file, envOf({{"BRAKMOOR_STEAM_WEB_API_KEY", "EEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEE"}}), log);
    EXPECT_EQ(s.leaderboardId, "CgkIfromthefileLB1");
    EXPECT_EQ(s.steamWebApiKey, "EEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEE");
    EXPECT_EQ(s.adSdkKey, Settings{}.adSdkKey);
    EXPECT_EQ(log.size(), 0u);
}

TEST(Settings, SettingsFileVariableNamesTheFile) {
    test::TempDir dir;
    auto env = envOf({{Settings::kFileVariable, (dir.path() / "deploy.json").string()}});
    // The variable holds a full path and replaces the profile directory entirely; without it, the
    // standard file name is looked for in the directory passed in.
    EXPECT_EQ(Settings::defaultFile(dir.path() / "profile", env), dir.path() / "deploy.json");
    EXPECT_EQ(Settings::defaultFile(dir.path(), envOf({})), dir.path() / Settings::kFileName);
}

// Problems are reported by name; no value, secret or not, reaches the log.
TEST(Settings, ProblemsAreLoggedWithoutValues) {
    struct Case {
        const char* name;
        std::string file;
        std::map<std::string, std::string> env;
        std::string expectedLine;
        std::string hiddenValue;
    };
    const std::vector<Case> cases = {
        {"bad json", "{not json", {}, "is not a JSON object", ""},
        {"unknown", R"({"adSdkKeyy":"zz-secret-value-zz"})", {}, "unknown setting \"adSdkKeyy\"", "zz-secret-value-zz"},
        {"not text", R"({"adSdkKey":12345678})", {}, "adSdkKey", "12345678"},
        {"short key in file", R"({"adSdkKey":"short-secret-key"})", {}, "adSdkKey does not have the expected form",
         "short-secret-key"},
        {"lower-case steam key", "{}", {{"BRAKMOOR_STEAM_WEB_API_KEY", "abcdefabcdefabcdefabcdefabcdefab"}},
         "steamWebApiKey does not have the expected form", "abcdefabcdefabcdefabcdefabcdefab"},
        {"plain http page", "{}", {{"BRAKMOOR_PRIVACY_POLICY_URL", "http://insecure.example/p"}},
         "privacyPolicyUrl does not have the expected form", "insecure.example"},
    };
    for (auto& c : cases) {
        test::TempDir dir;
        write(dir.path() / "settings.json", c.file);
        // A fresh log and directory for each case, so a message cannot be left over from the one
        // before.
        Log log;
        Settings::load(dir.path() / "settings.json", envOf(c.env), log);
        EXPECT_TRUE(logHolds(log, c.expectedLine)) << c.name;
        // An empty text is found in any line, so a case with nothing to hide has to skip this
        // check.
        if (!c.hiddenValue.empty()) {
            EXPECT_FALSE(logHolds(log, c.hiddenValue)) << c.name;
        }
    }
}

}  // namespace
}  // namespace bm
