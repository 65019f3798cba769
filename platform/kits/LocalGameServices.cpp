/*
 * Plays the part of an online game service with state held in memory and mirrored to a JSON file.
 * Requests that take a callback queue a closure through later(), and frame() runs it once its time
 * has come, so a callback does not run inside the call that asked for it. The closures check
 * authenticated_ when they run, not when they are queued: an unlock requested just before sign-in
 * completes can still succeed. The constructor loads the file, and a new unlock or accepted score
 * rewrites it whole.
 */
#include "platform/kits/LocalGameServices.h"

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/core/App.h"
#include "platform/kits/LeaderboardScreen.h"
#include "platform/kits/LocalAuthBackend.h"

namespace bm {

const char* signInStatusName(SignInStatus status) {
    switch (status) {
        case SignInStatus::Success: return "Success";
        case SignInStatus::Canceled: return "Canceled";
        case SignInStatus::NetworkError: return "NetworkError";
        case SignInStatus::InternalError: return "InternalError";
        case SignInStatus::DeveloperError: return "DeveloperError";
        case SignInStatus::NotAuthenticated: return "NotAuthenticated";
    }
    // Reached only by a value outside the listed cases, such as one cast from an integer.
    return "InternalError";
}

LocalGameServices::LocalGameServices(App& app, std::shared_ptr<LocalAuthBackend> backend, std::function<WallTime()> clock,
                                     Options options, std::filesystem::path file, std::vector<std::string> achievementIds)
    : app_(app),
      backend_(std::move(backend)),
      clock_(std::move(clock)),
      options_(std::move(options)),
      file_(std::move(file)),
      catalogue_(std::move(achievementIds)) {
    loadFile();
}

// Times are unscaled, so a change of the game's time scale does not stretch the wait. A delay of 0
// still waits for the next pass of frame().
void LocalGameServices::later(double delay, std::function<void()> work) {
    pending_.push_back(Pending{app_.time().unscaledTime + delay, std::move(work)});
}

// Due work is moved out of pending_ before any of it runs, because a callback may call later() and
// the push_back would invalidate the iterator. Work queued by a callback therefore waits for the
// next frame. Entries due in the same frame run in the order they were queued, not by deadline.
void LocalGameServices::frame(App&) {
    double now = app_.time().unscaledTime;
    std::vector<std::function<void()>> due;
    for (auto it = pending_.begin(); it != pending_.end();) {
        // The small tolerance keeps rounding in the added delay from pushing an entry back a
        // frame.
        if (it->at <= now + 1e-9) {
            due.push_back(std::move(it->work));
            it = pending_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto& work : due) work();
}

void LocalGameServices::authenticate(std::function<void(SignInStatus)> done) {
    if (!active_) {
        later(0, [done] { if (done) done(SignInStatus::DeveloperError); });
        return;
    }
    authenticating_ = true;
    // The status is read when the answer is due, so a change made through options() during the
    // wait counts. Any status but Success also ends an earlier sign-in.
    later(options_.answerDelay, [this, done] {
        authenticating_ = false;
        SignInStatus status = options_.signInStatus;
        authenticated_ = status == SignInStatus::Success;
        if (done) done(status);
    });
}

GameServicesUser LocalGameServices::localUser() const {
    GameServicesUser u;
    u.authenticated = authenticated_;
    if (authenticated_) {
        u.userName = options_.displayName;
        u.id = playerId_;
    }
    return u;
}

// The flag is ignored, since each request while signed in issues a new code. A player who is not
// signed in gets an empty string.
void LocalGameServices::requestServerSideAccess(bool, std::function<void(const std::string&)> done) {
    later(0, [this, done] {
        std::string code;
        if (authenticated_) code = backend_->issueCode({playerId_, options_.displayName}, app_.random());
        if (done) done(code);
    });
}

void LocalGameServices::loadAchievements(std::function<void(const std::vector<AchievementState>&)> done) {
    later(0, [this, done] {
        std::vector<AchievementState> list;
        if (authenticated_)
            for (auto& id : catalogue_) {
                bool completed = unlocked_.count(id) > 0;
                // There is no partial progress: an achievement stands at 100 or 0 percent.
                list.push_back(AchievementState{id, completed, completed ? 100.0 : 0.0});
            }
        if (done) done(list);
    });
}

void LocalGameServices::unlockAchievement(const std::string& id, std::function<void(bool)> done) {
    later(0, [this, id, done] {
        // An id outside the catalogue is refused. One that is already unlocked still reports true,
        // but only the first insertion writes the file.
        bool ok = authenticated_ && std::find(catalogue_.begin(), catalogue_.end(), id) != catalogue_.end();
        if (ok && unlocked_.insert(id).second) saveFile();
        if (done) done(ok);
    });
}

void LocalGameServices::reportScore(std::int64_t score, const std::string& leaderboardId, std::function<void(bool)> done) {
    later(0, [this, score, leaderboardId, done] {
        bool ok = authenticated_ && !leaderboardId.empty();
        if (ok) {
            auto& list = boards_[leaderboardId];
            list.push_back(Score{score, options_.displayName, formatIso8601(clock_())});
            // The new score was appended last and the sort is stable, so on a tie the earlier
            // score keeps the higher rank. With 100 scores kept, a new lowest one lands at index
            // 100 and is cut by the resize, yet done still hears true.
            std::stable_sort(list.begin(), list.end(), [](const Score& a, const Score& b) { return a.value > b.value; });
            if (list.size() > kScoresKept) list.resize(kScoresKept);
            saveFile();
        }
        if (done) done(ok);
    });
}

// Looks up with find, so asking about an unknown board does not create it. The shared empty list
// gives the returned reference something lasting to point to.
const std::vector<LocalGameServices::Score>& LocalGameServices::scores(const std::string& leaderboardId) const {
    static const std::vector<Score> none;
    auto it = boards_.find(leaderboardId);
    return it == boards_.end() ? none : it->second;
}

void LocalGameServices::showLeaderboardUI() {
    // The previous screen goes first, so repeated calls do not stack windows. The rows are built
    // afresh on each call.
    if (GameObject* old = screen_.get()) app_.Destroy(*old);
    std::vector<std::string> rows;
    std::string title = "Leaderboard";
    if (!authenticated_) {
        rows.push_back("Sign in to see the leaderboard");
    } else {
        int rank = 0;
        for (auto& s : scores(defaultLeaderboard_))
            rows.push_back(std::to_string(++rank) + ". " + s.player + "  " + std::to_string(s.value));
    }
    GameObject& object = app_.createObject("Leaderboard Screen");
    app_.DontDestroyOnLoad(object);
    object.AddComponent<LeaderboardScreen>(title, std::move(rows), screenSkin_);
    screen_ = &object;
}

// Restores what it can from the file, then makes a player id if none was found. The id step has to
// come last: saveFile() writes the whole state from memory, so saving earlier would drop
// achievements and scores not yet read.
void LocalGameServices::loadFile() {
    std::error_code ec;
    if (std::filesystem::exists(file_, ec)) {
        std::ifstream in(file_, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        // With exceptions turned off, bad or empty text gives a discarded value instead of a
        // throw. The player id then stays empty, so the code below makes a new one and replaces
        // the file.
        nlohmann::json doc = nlohmann::json::parse(text.str(), nullptr, false);
        if (doc.is_discarded() || !doc.is_object()) {
            app_.log().warning("game services: " + file_.string() + " is unreadable; starting a fresh local player");
        } else {
            // The type is checked first because get throws on a mismatch. A missing or mistyped id
            // leaves playerId_ empty.
            if (doc.contains("playerId") && doc["playerId"].is_string()) playerId_ = doc["playerId"].get<std::string>();
            if (doc.contains("achievements") && doc["achievements"].is_array())
                for (auto& a : doc["achievements"])
                    if (a.is_string()) unlocked_.insert(a.get<std::string>());
            if (doc.contains("leaderboards") && doc["leaderboards"].is_object())
                for (auto it = doc["leaderboards"].begin(); it != doc["leaderboards"].end(); ++it) {
                    if (!it.value().is_array()) continue;
                    auto& list = boards_[it.key()];
                    for (auto& s : it.value())
                        if (s.is_object() && s.contains("score") && s["score"].is_number_integer())
                            list.push_back(Score{s["score"].get<std::int64_t>(), s.value("player", std::string()),
                                                 s.value("time", std::string())});
                    // Restores the descending order that the ranks rely on, in case the file was
                    // not sorted. The list is not cut here; the next reported score does that.
                    std::stable_sort(list.begin(), list.end(), [](const Score& a, const Score& b) { return a.value > b.value; });
                }
        }
    }
    if (playerId_.empty()) {
        playerId_ = "g";
        for (int i = 0; i < 20; ++i) playerId_ += static_cast<char>('0' + app_.random().RangeInt(0, 9));
        // Saved at once so the next start finds the same id.
        saveFile();
    }
}

void LocalGameServices::saveFile() {
    nlohmann::json doc;
    doc["playerId"] = playerId_;
    doc["achievements"] = nlohmann::json::array();
    for (auto& a : unlocked_) doc["achievements"].push_back(a);
    doc["leaderboards"] = nlohmann::json::object();
    for (auto& [id, list] : boards_) {
        auto arr = nlohmann::json::array();
        // A braced list of pairs that each begin with a string becomes a JSON object, not a nested
        // array.
        for (auto& s : list) arr.push_back({{"score", s.value}, {"player", s.player}, {"time", s.time}});
        doc["leaderboards"][id] = arr;
    }
    std::error_code ec;
    // The error code is not examined here; a directory that could not be made shows up when the
    // temporary file fails to open.
    std::filesystem::create_directories(file_.parent_path(), ec);
    // The temporary file sits beside the real one, so the rename stays within one file system.
    std::filesystem::path tmp = file_;
    tmp += ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        // The replace handler substitutes invalid UTF-8, say in a display name, where the default
        // would throw.
        out << doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
        // Flushing first brings buffered write errors into the stream state before it is tested.
        // The enclosing block then closes the file ahead of the rename.
        out.flush();
        if (!out) {
            app_.log().warning("game services: could not write " + file_.string());
            return;
        }
    }
    std::filesystem::rename(tmp, file_, ec);
    if (ec) app_.log().warning("game services: could not write " + file_.string());
}

}  // namespace bm
