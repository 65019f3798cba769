#pragma once
// Every outside kit of one App, reachable through kits(app): ad mediation, analytics, push
// messaging, account sign-in, game services, reward timers and the display's sleep setting, plus
// the deployment settings. Nothing is global; each App has its own Kits, an AppSystem that
// drives the kits in frame step 1 (after input, before Start and Update):
//   1. work that worker threads handed back through mainThread() runs;
//   2. each kit's frame(): due loads, answers and timers raise their events on the main thread.
//
// Threads: the analytics dependency check and the account sign-in finish on worker threads
// (background()); their continuations may use the kits (analytics collection, push handler
// registration are thread-safe) and the App's log, and nothing else. The Kits join every worker
// before they go away.
//
// The local implementations are the defaults; a test or a port replaces one with set...() before
// the game starts using it.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "platform/core/AppSystem.h"
#include "platform/kits/AccountAuth.h"
#include "platform/kits/AdMediation.h"
#include "platform/kits/Analytics.h"
#include "platform/kits/BackgroundTasks.h"
#include "platform/kits/DisplaySleep.h"
#include "platform/kits/GameServices.h"
#include "platform/kits/Iso8601.h"
#include "platform/kits/LocalAccountAuth.h"
#include "platform/kits/LocalAdMediation.h"
#include "platform/kits/LocalAnalytics.h"
#include "platform/kits/LocalGameServices.h"
#include "platform/kits/LocalRewardTimers.h"
#include "platform/kits/MainThreadQueue.h"
#include "platform/kits/PushMessaging.h"
#include "platform/kits/RewardTimers.h"
#include "platform/kits/Settings.h"

namespace bm {

class App;
class LocalAuthBackend;
class LocalPushMessaging;
class LocalDisplaySleep;

struct KitsOptions {
    // Settings given outright win over the file and the environment.
    std::optional<Settings> settings;
    // Default: Settings::defaultFile(profile dir, environment).
    std::optional<std::filesystem::path> settingsFile;
    Settings::Environment environment = Settings::processEnvironment();
    // Wall clock of the reward timers and the analytics time stamps. Default: the system clock.
    std::function<WallTime()> clock;

    LocalAdMediation::Options ads;
    LocalAnalytics::Options analytics;
    LocalGameServices::Options gameServices;
    LocalAccountAuth::Options account;
    LocalRewardTimers::Options rewardTimers;
};

class Kits : public AppSystem {
public:
    Kits(App& app, KitsOptions options);
    ~Kits() override;
    Kits(const Kits&) = delete;
    Kits& operator=(const Kits&) = delete;

    const Settings& settings() const { return settings_; }

    AdMediation& ads() { return *ads_; }
    Analytics& analytics() { return *analytics_; }
    PushMessaging& push() { return *push_; }
    GameServices& gameServices() { return *games_; }
    AccountAuth& account() { return *account_; }
    RewardTimers& rewardTimers() { return *rewards_; }
    DisplaySleep& display() { return *display_; }

    // The local implementations (null once replaced).
    LocalAdMediation* localAds() { return dynamic_cast<LocalAdMediation*>(ads_.get()); }
    LocalAnalytics* localAnalytics() { return dynamic_cast<LocalAnalytics*>(analytics_.get()); }
    LocalPushMessaging* localPush();
    LocalGameServices* localGameServices() { return dynamic_cast<LocalGameServices*>(games_.get()); }
    LocalAccountAuth* localAccount() { return dynamic_cast<LocalAccountAuth*>(account_.get()); }
    LocalRewardTimers* localRewardTimers() { return dynamic_cast<LocalRewardTimers*>(rewards_.get()); }
    LocalDisplaySleep* localDisplay();

    // Replacing a kit first waits for the worker threads, which may be using the old one.
    void setAds(std::unique_ptr<AdMediation> kit);
    void setAnalytics(std::unique_ptr<Analytics> kit);
    void setPush(std::unique_ptr<PushMessaging> kit);
    void setGameServices(std::unique_ptr<GameServices> kit);
    void setAccount(std::unique_ptr<AccountAuth> kit);
    void setRewardTimers(std::unique_ptr<RewardTimers> kit);
    void setDisplay(std::unique_ptr<DisplaySleep> kit);

    MainThreadQueue& mainThread() { return mainThread_; }
    BackgroundTasks& background() { return tasks_; }
    // Blocks until the worker threads have finished; what they handed back runs at the next frame.
    void waitForBackgroundTasks() { tasks_.waitAll(); }
    std::function<WallTime()> clock() const { return clock_; }
    // The server side shared by the local game services and account service.
    const std::shared_ptr<LocalAuthBackend>& authBackend() const { return backend_; }

    void beginFrame(App& app) override;
    void sceneLoaded(App& app) override;

private:
    template <typename F>
    void forEachKit(F&& f);

    [[maybe_unused]] App& app_;
    BackgroundTasks tasks_;  // first member: joined and destroyed after every kit
    MainThreadQueue mainThread_;
    Settings settings_;
    std::function<WallTime()> clock_;
    std::shared_ptr<LocalAuthBackend> backend_;
    std::unique_ptr<DisplaySleep> display_;
    std::unique_ptr<GameServices> games_;
    std::unique_ptr<AccountAuth> account_;
    std::unique_ptr<Analytics> analytics_;
    std::unique_ptr<PushMessaging> push_;
    std::unique_ptr<AdMediation> ads_;
    std::unique_ptr<RewardTimers> rewards_;
};

// The App's kits, made with default options on first use.
Kits& kits(App& app);
// Makes the App's kits with these options; when they exist already, an error is logged and the
// existing ones are returned.
Kits& installKits(App& app, KitsOptions options);

}  // namespace bm
