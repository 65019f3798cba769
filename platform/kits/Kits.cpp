/*
 * Builds the local kits, passes frame and scene events to them in a fixed order, and lets each be
 * replaced. The constructor prepares settings, clock and sign-in backend first, because the kits
 * are built from them. Worker threads are the shared hazard: the setters and the destructor wait
 * for them before a kit goes away.
 */
#include "platform/kits/Kits.h"

#include "platform/core/App.h"
#include "platform/kits/LocalAuthBackend.h"
#include "platform/kits/LocalDisplaySleep.h"
#include "platform/kits/LocalPushMessaging.h"

namespace bm {

Kits::Kits(App& app, KitsOptions options) : app_(app), tasks_(app.log()) {
    // Settings given directly win over a file; without them the file named in the options is
    // loaded, or else the profile's default one.
    if (options.settings) {
        settings_ = *options.settings;
    } else {
        auto file = options.settingsFile ? *options.settingsFile : Settings::defaultFile(app.profileDir(), options.environment);
        settings_ = Settings::load(file, options.environment, app.log());
    }
    clock_ = options.clock ? options.clock : [] { return std::chrono::system_clock::now(); };
    backend_ = std::make_shared<LocalAuthBackend>();

    display_ = std::make_unique<LocalDisplaySleep>();

    // The new-player achievement goes first and is skipped in the options' list, so naming it
    // there too does not enter it twice.
    std::vector<std::string> achievements{settings_.newPlayerAchievementId};
    for (auto& id : options.gameServices.achievementIds)
        if (id != settings_.newPlayerAchievementId) achievements.push_back(id);
    auto gamesFile = options.gameServices.file.empty() ? app.profileDir() / LocalGameServices::kFileName
                                                       : options.gameServices.file;
    games_ = std::make_unique<LocalGameServices>(app, backend_, clock_, options.gameServices, gamesFile, achievements);
    account_ = std::make_unique<LocalAccountAuth>(tasks_, backend_, options.account);

    auto analyticsFile = options.analytics.file.empty() ? app.profileDir() / LocalAnalytics::kFileName : options.analytics.file;
    analytics_ = std::make_unique<LocalAnalytics>(app.log(), tasks_, clock_, analyticsFile, options.analytics.collectionEnabled);
    push_ = std::make_unique<LocalPushMessaging>(app.random());
    ads_ = std::make_unique<LocalAdMediation>(app, options.ads);
    rewards_ = std::make_unique<LocalRewardTimers>(app, clock_, options.rewardTimers);
}

Kits::~Kits() {
    // Joining in the destructor body matters: the members are still alive here, so a task that is
    // finishing can reach the kits it uses.
    if (auto* a = localAccount()) a->cancel();
    tasks_.waitAll();
}

// Null once the kit has been replaced by another implementation, so callers must check the result;
// localDisplay works alike.
LocalPushMessaging* Kits::localPush() { return dynamic_cast<LocalPushMessaging*>(push_.get()); }
LocalDisplaySleep* Kits::localDisplay() { return dynamic_cast<LocalDisplaySleep*>(display_.get()); }

template <typename F>
void Kits::forEachKit(F&& f) {
    // A fixed order: answers of sign-in before the ads, reward timers last.
    Kit* all[] = {display_.get(), games_.get(), account_.get(), analytics_.get(), push_.get(), ads_.get(), rewards_.get()};
    // Empty slots are skipped, so a setter given null simply removes that kit from these hooks.
    for (Kit* k : all)
        if (k) f(*k);
}

void Kits::beginFrame(App& app) {
    // Queued main-thread work runs before any kit's frame, so the kits see its effects in the same
    // frame.
    mainThread_.drain();
    forEachKit([&](Kit& k) { k.frame(app); });
}

void Kits::sceneLoaded(App& app) {
    forEachKit([&](Kit& k) { k.sceneLoaded(app); });
}

// The wait comes before the assignment because that destroys the old kit, which a task may still
// be using. It blocks the caller until the tasks end, and references to the old kit dangle
// afterwards.
void Kits::setAds(std::unique_ptr<AdMediation> kit) {
    tasks_.waitAll();
    ads_ = std::move(kit);
}
void Kits::setAnalytics(std::unique_ptr<Analytics> kit) {
    tasks_.waitAll();
    analytics_ = std::move(kit);
}
void Kits::setPush(std::unique_ptr<PushMessaging> kit) {
    tasks_.waitAll();
    push_ = std::move(kit);
}
void Kits::setGameServices(std::unique_ptr<GameServices> kit) {
    tasks_.waitAll();
    games_ = std::move(kit);
}
void Kits::setAccount(std::unique_ptr<AccountAuth> kit) {
    // Cancelling has to precede both the wait and the replacement, while the old account kit still
    // exists.
    if (auto* a = localAccount()) a->cancel();
    tasks_.waitAll();
    account_ = std::move(kit);
}
void Kits::setRewardTimers(std::unique_ptr<RewardTimers> kit) {
    tasks_.waitAll();
    rewards_ = std::move(kit);
}
void Kits::setDisplay(std::unique_ptr<DisplaySleep> kit) {
    tasks_.waitAll();
    display_ = std::move(kit);
}

// Call this before anything uses kits(), which installs default options on first use and would
// leave these ignored.
Kits& installKits(App& app, KitsOptions options) {
    if (Kits* existing = app.system<Kits>()) {
        app.log().error("kits: already installed for this App; the new options are ignored");
        return *existing;
    }
    return app.addSystem(std::make_unique<Kits>(app, std::move(options)));
}

Kits& kits(App& app) {
    if (Kits* existing = app.system<Kits>()) return *existing;
    return app.addSystem(std::make_unique<Kits>(app, KitsOptions{}));
}

}  // namespace bm
