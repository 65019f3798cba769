#pragma once
// Analytics on a desktop: each event becomes one JSON line appended to "analytics.jsonl" in the
// profile directory:
//   {"time":"2024-05-01T12:34:56Z","event":"ad_impression","params":{"ad_platform":"ApplovinMAX",...}}
// with the parameters in the order given and their types kept (integers, doubles, text).
//
// Collection starts off and is switched on by the game once the dependency check has passed, so
// nothing is recorded before the game has decided to collect. The dependency check runs on a
// worker thread: it makes sure the events file can be created and appended to, and reports
// UnavailablePermission (or UnavailableOther) when it cannot. Event and parameter names follow
// the usual analytics rules (a letter, then up to 39 letters, digits or "_"); an event that breaks
// them is dropped with a warning, as the hosted services drop it.
#include <atomic>
#include <filesystem>
#include <functional>
#include <mutex>

#include "platform/kits/Analytics.h"
#include "platform/kits/Iso8601.h"

namespace bm {

class BackgroundTasks;
class Log;

class LocalAnalytics : public Analytics {
public:
    static constexpr const char* kFileName = "analytics.jsonl";

    struct Options {
        std::filesystem::path file;  // empty: <profile dir>/analytics.jsonl
        bool collectionEnabled = false;
    };

    LocalAnalytics(Log& log, BackgroundTasks& tasks, std::function<WallTime()> clock, std::filesystem::path file,
                   bool collectionEnabled);

    void checkAndFixDependenciesAsync(std::function<void(DependencyStatus)> done) override;
    void setAnalyticsCollectionEnabled(bool enabled) override { collection_ = enabled; }
    bool analyticsCollectionEnabled() const override { return collection_; }
    void logEvent(const std::string& name, const std::vector<AnalyticsParameter>& parameters) override;

    const std::filesystem::path& file() const { return file_; }
    std::size_t droppedEvents() const { return dropped_; }

    static bool validName(const std::string& name);

private:
    DependencyStatus check();

    Log& log_;
    BackgroundTasks& tasks_;
    std::function<WallTime()> clock_;
    std::filesystem::path file_;
    std::atomic<bool> collection_;
    std::atomic<std::size_t> dropped_{0};
    std::mutex fileMutex_;
};

}  // namespace bm
