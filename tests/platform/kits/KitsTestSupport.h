#pragma once
// Shared helpers of the kit tests: kits options that ignore the caller's environment and use a
// movable clock, a way to press a GUI button the player sees, and editing the profile database
// with the sqlite3 tool as a player would.
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/App.h"
#include "platform/gui/Gui.h"
#include "platform/kits/Kits.h"

extern char** environ;

namespace bm::test {

// A wall clock that only moves when told to.
struct ManualClock {
    std::shared_ptr<WallTime> now = std::make_shared<WallTime>(*parseIso8601("2024-03-01T10:00:00Z"));
    std::function<WallTime()> fn() const {
        auto p = now;
        return [p] { return *p; };
    }
    void advance(std::chrono::seconds s) { *now += s; }
};

inline KitsOptions quietKits(const ManualClock& clock) {
    KitsOptions o;
    o.settings = Settings{};
    o.environment = [](const std::string&) -> std::optional<std::string> { return std::nullopt; };
    o.clock = clock.fn();
    o.ads.initDelay = 0;
    o.gameServices.answerDelay = 0.5;
    return o;
}

// Presses the button with this text that the last frame drew; false when none was drawn.
inline bool clickButton(App& app, const std::string& text, float dt = 0.1f) {
    const DrawEntry* e = app.gui().drawList().find(DrawKind::Button, text);
    if (!e) return false;
    app.input().click(e->screenRect.center());
    app.frame(dt);
    return true;
}

// Runs /usr/bin/sqlite3 on the database without a shell; true when it exited with 0.
inline bool runSqlite(const std::filesystem::path& db, const std::string& sql) {
    std::string file = db.string();
    std::vector<char*> argv = {const_cast<char*>("sqlite3"), const_cast<char*>("-batch"), file.data(),
                               const_cast<char*>(sql.c_str()), nullptr};
    pid_t pid;
    if (::posix_spawn(&pid, "/usr/bin/sqlite3", nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

inline std::vector<std::string> logTexts(App& app) {
    std::vector<std::string> out;
    for (auto& l : app.log().lines()) out.push_back(l.text);
    return out;
}

}  // namespace bm::test
