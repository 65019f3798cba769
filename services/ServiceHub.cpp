/*
 * Runs the game's outside services from one scene component: advertisements, sign-in, analytics
 * and push messages. Awake settles which copy serves the run and fills in the ad unit ids; Start
 * then subscribes the handlers and sets off the first loads, the sign-in and the analytics check,
 * after which events drive the work. A loaded advertisement resets the shared retry counter, a
 * failed load schedules another, and a closed or undisplayed one loads its successor. A rewarded
 * payout travels through the per-App HubState from showRewarded to the reward event.
 */
#include "services/ServiceHub.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/core/App.h"
#include "platform/core/GameObject.h"
#include "platform/kits/Kits.h"
#include "platform/kits/SecretText.h"
#include "platform/store/PlainStore.h"
#include "platform/store/SecureStore.h"

namespace bm {

ServiceHub::HubState& ServiceHub::state(App& app) { return app.state<HubState>(); }

ServiceHub::ServiceHub() {
    // Registers the two load methods under the names that retryLater hands to Invoke; the strings
    // here and in the load-failed handlers must stay the same.
    on("LoadInterstitial", &ServiceHub::LoadInterstitial);
    on("LoadRewardedAd", &ServiceHub::LoadRewardedAd);
}

// The duplicate flag, the authorisation code and the subscriptions stay at their defaults, so a
// copy of a live hub holds none of the original's event handlers and goes through Awake's
// duplicate test on its own account. A new field that copies should keep has to be added to this
// list by hand.
ServiceHub::ServiceHub(const ServiceHub& other)
    : Component(other), adUnitId(other.adUnitId), rewardedAdUnitId(other.rewardedAdUnitId), retryAttempt(other.retryAttempt) {}

void ServiceHub::Awake() {
    App& a = app();
    a.DontDestroyOnLoad(gameObject());
    HubState& s = state(a);
    // A live instance on another object makes this hub the duplicate. An empty reference, or one
    // that already names this object, lets it go on and take the place.
    if (s.instance && s.instance.get() != &gameObject()) {
        // Set before Destroy because the object still lives until the end of the frame, and Start
        // reads the flag to stay idle.
        duplicate_ = true;
        a.Destroy(gameObject());
        return;
    }
    s.instance = &gameObject();
    const Settings& settings = kits(a).settings();
    // An id set in the scene wins; the settings fill only an empty one. This happens in Awake so
    // that both ids are in place for the first loads in Start.
    if (adUnitId.empty()) adUnitId = settings.interstitialAdUnitId;
    if (rewardedAdUnitId.empty()) rewardedAdUnitId = settings.rewardedAdUnitId;
}

void ServiceHub::Start() {
    if (duplicate_) return;  // destroyed at the end of its first frame; the first hub serves the run
    Kits& k = kits(app());

    // 1. The screen never dims while the game runs.
    k.display().setSleepTimeout(SleepTimeout::NeverSleep);

    // 2. Game services, then the account service.
    gameServicesSignIn();

    // 3. Ad mediation.
    AdMediation& ads = k.ads();
    // Subscribed before initializeSdk, so the handler is in place even if the event is raised
    // during that call. The handler blocks below follow the same order: subscribe first, then
    // load.
    subscriptions_.push_back(ads.onSdkInitialized.subscribe([this](const AdSdkConfiguration& c) { OnSdkInitializedEvent(c); }));
    ads.setSdkKey(k.settings().adSdkKey);
    ads.setUserId(kUserId);
    ads.initializeSdk();

    // 4. Interstitial handlers, then the first load (without waiting for initialisation).
    auto& i = ads.interstitial;
    subscriptions_.push_back(i.loaded.subscribe([this](const std::string& u, const AdInfo& a) { OnInterstitialLoadedEvent(u, a); }));
    subscriptions_.push_back(i.loadFailed.subscribe([this](const std::string& u, const AdError& e) { OnInterstitialLoadFailedEvent(u, e); }));
    subscriptions_.push_back(i.displayed.subscribe([this](const std::string& u, const AdInfo& a) { OnInterstitialDisplayedEvent(u, a); }));
    subscriptions_.push_back(i.clicked.subscribe([this](const std::string& u, const AdInfo& a) { OnInterstitialClickedEvent(u, a); }));
    subscriptions_.push_back(i.hidden.subscribe([this](const std::string& u, const AdInfo& a) { OnInterstitialHiddenEvent(u, a); }));
    subscriptions_.push_back(i.displayFailed.subscribe(
        [this](const std::string& u, const AdError& e, const AdInfo& a) { OnInterstitialAdFailedToDisplayEvent(u, e, a); }));
    subscriptions_.push_back(i.revenuePaid.subscribe([this](const std::string& u, const AdInfo& a) { OnAdRevenuePaidEvent(u, a); }));
    LoadInterstitial();

    // 5. Rewarded handlers, then the first load.
    auto& r = ads.rewarded;
    subscriptions_.push_back(r.loaded.subscribe([this](const std::string& u, const AdInfo& a) { OnRewardedAdLoadedEvent(u, a); }));
    subscriptions_.push_back(r.loadFailed.subscribe([this](const std::string& u, const AdError& e) { OnRewardedAdLoadFailedEvent(u, e); }));
    subscriptions_.push_back(r.displayed.subscribe([this](const std::string& u, const AdInfo& a) { OnRewardedAdDisplayedEvent(u, a); }));
    subscriptions_.push_back(r.clicked.subscribe([this](const std::string& u, const AdInfo& a) { OnRewardedAdClickedEvent(u, a); }));
    subscriptions_.push_back(r.revenuePaid.subscribe([this](const std::string& u, const AdInfo& a) { OnRewardedAdRevenuePaidEvent(u, a); }));
    subscriptions_.push_back(r.hidden.subscribe([this](const std::string& u, const AdInfo& a) { OnRewardedAdHiddenEvent(u, a); }));
    subscriptions_.push_back(r.displayFailed.subscribe(
        [this](const std::string& u, const AdError& e, const AdInfo& a) { OnRewardedAdFailedToDisplayEvent(u, e, a); }));
    subscriptions_.push_back(r.receivedReward.subscribe(
        [this](const std::string& u, const AdReward& w, const AdInfo& a) { OnRewardedAdReceivedRewardEvent(u, w, a); }));
    LoadRewardedAd();

    // 6. Analytics, and push messaging once its dependencies are in place.
    analyticsStart();
}

// Shows nothing when no interstitial is ready: the call then only requests a load, and the caller
// is not told.
void ServiceHub::showInterstitial() {
    AdMediation& ads = kits(app()).ads();
    if (ads.isInterstitialReady(adUnitId)) ads.showInterstitial(adUnitId);
    else LoadInterstitial();
}

// Passing an empty payout also overwrites any payout still stored, so this advertisement cannot
// pay for an earlier request.
void ServiceHub::showRewarded() { showRewarded(nullptr); }

bool ServiceHub::showRewarded(std::function<void(App&)> payout) {
    AdMediation& ads = kits(app()).ads();
    if (!ads.isRewardedAdReady(rewardedAdUnitId)) {
        LoadRewardedAd();
        return false;
    }
    // Stored before the advertisement opens, so the reward event finds it however soon it comes.
    // On the early return above, the stored payout is left as it was and the new one is discarded.
    state(app()).rewardedPayout = std::move(payout);
    ads.showRewardedAd(rewardedAdUnitId);
    return true;
}

// Reads the cap from the profile and bounds it: -5 becomes 0, which means no wait at all, and
// 100000 becomes 86400. A NaN would pass through the clamp, and since comparing with it is false,
// takeUnaskedSlot would never refuse; hence the finite check first.
double ServiceHub::adInterval(App& app) {
    const float stored = app.plainStore().GetFloat(kAdCapKey, static_cast<float>(kDefaultAdInterval));
    // An edited profile cannot turn the cap off by a number that is not one.
    if (!std::isfinite(stored)) return kDefaultAdInterval;
    return std::clamp(static_cast<double>(stored), 0.0, 86400.0);
}

// A value that is not finite is ignored and the stored setting stays. The bounds are the same as
// in adInterval, so what is written reads back within range.
void ServiceHub::setAdInterval(App& app, double seconds) {
    if (!std::isfinite(seconds)) return;
    app.plainStore().SetFloat(kAdCapKey, static_cast<float>(std::clamp(seconds, 0.0, 86400.0)));
}

// Tests the match length first, then the time since the last granted slot; a refusal by either
// leaves lastUnaskedAd alone, so asking too early does not lengthen the wait. With the default 180
// seconds and a slot taken at 200, a call at 300 is refused and one at 380 is granted, as 180 <
// 180 is false. Likewise a match of exactly 60 seconds passes.
bool ServiceHub::takeUnaskedSlot(double matchSeconds) {
    App& a = app();
    HubState& s = state(a);
    if (matchSeconds < kAdMatchMinimum) return false;
    // Unscaled time, so slowing or pausing the game's time scale does not stretch the cap.
    const double now = a.time().unscaledTime;
    if (now - s.lastUnaskedAd < adInterval(a)) return false;
    s.lastUnaskedAd = now;
    return true;
}

void ServiceHub::showUnaskedRewarded(double matchSeconds) {
    if (takeUnaskedSlot(matchSeconds)) showRewarded();
}

void ServiceHub::showUnaskedInterstitial() {
    if (takeUnaskedSlot()) showInterstitial();
}

void ServiceHub::LoadInterstitial() { kits(app()).ads().loadInterstitial(adUnitId); }

void ServiceHub::LoadRewardedAd() { kits(app()).ads().loadRewardedAd(rewardedAdUnitId); }

// --- ad-mediation events ---

void ServiceHub::OnSdkInitializedEvent(const AdSdkConfiguration&) {
    AdMediation& ads = kits(app()).ads();
    ads.setDoNotSell(true);
    ads.setIsAgeRestrictedUser(false);
}

// Counts the failure before computing the delay, so the first one waits 2^1 = 2 seconds. The
// exponent stops at 6, which holds every later delay at 64. As the counter is shared, an
// interstitial failure followed by a rewarded one waits 2 and then 4 seconds, and a successful
// load of either kind starts the series again.
void ServiceHub::retryLater(const char* method) {
    ++retryAttempt;
    double retryDelay = std::pow(2.0, std::min(6, retryAttempt));
    Invoke(method, static_cast<float>(retryDelay));
}

void ServiceHub::OnInterstitialLoadedEvent(const std::string&, const AdInfo&) { retryAttempt = 0; }
void ServiceHub::OnInterstitialLoadFailedEvent(const std::string&, const AdError&) { retryLater("LoadInterstitial"); }
void ServiceHub::OnInterstitialDisplayedEvent(const std::string&, const AdInfo&) {}
void ServiceHub::OnInterstitialClickedEvent(const std::string&, const AdInfo&) {}
// The advertisement just shown is used up, so the next one is requested as soon as it closes.
void ServiceHub::OnInterstitialHiddenEvent(const std::string&, const AdInfo&) { LoadInterstitial(); }
void ServiceHub::OnInterstitialAdFailedToDisplayEvent(const std::string&, const AdError&, const AdInfo&) {
    LoadInterstitial();
}
void ServiceHub::OnAdRevenuePaidEvent(const std::string&, const AdInfo& info) { revenueReport(info); }

void ServiceHub::OnRewardedAdLoadedEvent(const std::string&, const AdInfo&) {
    state(app()).rewardedReady = true;
    retryAttempt = 0;
}
void ServiceHub::OnRewardedAdLoadFailedEvent(const std::string&, const AdError&) { retryLater("LoadRewardedAd"); }
void ServiceHub::OnRewardedAdDisplayedEvent(const std::string&, const AdInfo&) {}
void ServiceHub::OnRewardedAdClickedEvent(const std::string&, const AdInfo&) {}
void ServiceHub::OnRewardedAdRevenuePaidEvent(const std::string&, const AdInfo& info) { revenueReport(info); }
void ServiceHub::OnRewardedAdHiddenEvent(const std::string&, const AdInfo&) {
    // If the reward event came first, it has already emptied the slot and this changes nothing.
    state(app()).rewardedPayout = nullptr;  // closed before its reward: nothing is owed
    LoadRewardedAd();
}
void ServiceHub::OnRewardedAdFailedToDisplayEvent(const std::string&, const AdError&, const AdInfo&) {
    // An advertisement that never opened earns no reward; clearing the slot also releases whatever
    // the payout captured.
    state(app()).rewardedPayout = nullptr;
    LoadRewardedAd();
}

// Takes the payout out of the shared state before running it. A second reward event then finds
// nothing to pay, and a payout that itself asks for another advertisement can store a new one
// without it being wiped afterwards.
void ServiceHub::OnRewardedAdReceivedRewardEvent(const std::string&, const AdReward&, const AdInfo&) {
    App& a = app();
    HubState& s = state(a);
    // Paid once: the payout of the screen that asked for this advertisement, on its own reward.
    if (auto payout = std::exchange(s.rewardedPayout, nullptr)) payout(a);
    s.rewardedReady = false;
}

void ServiceHub::revenueReport(const AdInfo& info) {
    std::vector<AnalyticsParameter> parameters{
        {"ad_platform", "ApplovinMAX"},
        {"ad_source", info.networkName},
        {"ad_unit_name", info.adUnitIdentifier},
        {"ad_format", info.adFormat},
        {"currency", "USD"},
        {"value", static_cast<double>(info.revenue)},
    };
    Analytics& analytics = kits(app()).analytics();
    analytics.logEvent("ad_impression", parameters);
    // The same parameters go out under a second event name, so a change to the list above affects
    // both reports.
    analytics.logEvent("ReklamGeliriBrakmoor", parameters);
}

// --- sign-in ---

void ServiceHub::gameServicesSignIn() {
    GameServices& games = kits(app()).gameServices();
    games.activate();
    // The answer may come after this hub is gone, so the callback holds a Ref and checks it
    // instead of capturing this.
    Ref<ServiceHub> self(this);
    games.authenticate([self](SignInStatus status) {
        if (ServiceHub* hub = self.get()) hub->OnSignInResult(status);
    });
}

// Any status but Success ends the chain here: no access code is requested and the account sign-in
// does not start.
void ServiceHub::OnSignInResult(SignInStatus status) {
    if (status != SignInStatus::Success) {
        app().log().info(std::string("*** Failed to authenticate with ") + signInStatusName(status));
        return;
    }
    Ref<ServiceHub> self(this);
    kits(app()).gameServices().requestServerSideAccess(false, [self](const std::string& code) {
        ServiceHub* hub = self.get();
        if (!hub) return;
        // Kept in a field because AccountSignIn reads it only after its wait; it must be set
        // before the coroutine starts.
        hub->authCode_ = code;
        hub->StartCoroutine(hub->AccountSignIn());
    });
}

Routine ServiceHub::AccountSignIn() {
    co_await seconds(1);
    Kits& k = kits(app());
    // Checked again after the one-second wait, since the player may no longer be signed in by
    // then; the coroutine then ends without a log line.
    if (!k.gameServices().localUser().authenticated) co_return;
    Log& log = app().log();
    // The continuation may run on a worker thread: it captures the log only.
    k.account().signInWithCredentialAsync(AuthCredential::gameServices(authCode_), [&log](const AccountSignInResult& task) {
        // Cancellation and fault are ruled out first, so the user fields are read only from a
        // completed sign-in.
        if (task.cancelled) {
            log.error("SignInWithCredentialAsync was canceled.");
            return;
        }
        if (task.faulted) {
            log.error("SignInWithCredentialAsync encountered an error: " + task.error);
            return;
        }
        log.info("User signed in successfully: " + task.user.displayName + " (" + task.user.userId + ")");
    });
}

// --- analytics and push ---

void ServiceHub::analyticsStart() {
    // Both are captured by reference in the continuation and in the push handlers, so they must
    // outlive them.
    Kits& k = kits(app());
    Log& log = app().log();
    // The continuation may run on a worker thread: it captures the kits and the log only.
    k.analytics().checkAndFixDependenciesAsync([&k, &log](DependencyStatus status) {
        // Without the dependencies, collection is not switched on here and no push handler is
        // registered.
        if (status != DependencyStatus::Available) {
            log.error(std::string("Could not resolve all Firebase dependencies: ") + dependencyStatusName(status));
            return;
        }
        k.analytics().setAnalyticsCollectionEnabled(true);
        k.push().addTokenReceivedHandler([&log](const std::string& token) {
            // The token addresses this device; only a redacted form goes to the log.
            log.info("Received Registration Token: " + redactSecret(token));
        });
        // Logs the sender only, not the content of the message.
        k.push().addMessageReceivedHandler(
            [&log](const PushMessage& message) { log.info("Received a new message from: " + message.from); });
    });
}

}  // namespace bm
