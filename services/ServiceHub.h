#pragma once
// The game's one hub for outside services. It lives on a scene object that survives scene loads;
// the first hub of a run serves the whole run and later copies remove themselves at creation.
// At start it keeps the screen awake, signs the player in to the game services and then to the
// account service, initialises ad mediation and keeps one interstitial and one rewarded
// advertisement loaded (failed loads retried after 2, 4, 8, 16, 32, 64, 64 ... seconds, one counter
// for both kinds), reports every advertisement's revenue to analytics, and registers for push
// messages once the analytics dependency check has passed.
//
// Other components find it by type and call showInterstitial or showRewarded.
// Its run-wide fields (`rewardedReady`, `instance`) are kept per App (HubState).
//
// Threads: the analytics dependency check and the account sign-in continue on a worker thread;
// those continuations use only the kits and the log, never this component.
#include <functional>
#include <string>
#include <vector>

#include "services/BuildIndex.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Signal.h"
#include "platform/kits/AdMediation.h"
#include "platform/kits/GameServices.h"
#include "services/RewardedAdHub.h"
#include "services/StoreKeys.h"

namespace bm {

class App;
class GameObject;
class Kits;

class ServiceHub : public Component, public RewardedAdHub {
public:
    // The hub's run-wide state, kept per App.
    struct HubState {
        bool rewardedReady = false;  // a rewarded advertisement is loaded and has not granted its reward
        Ref<GameObject> instance;         // the surviving hub's object
        // What the rewarded advertisement on show pays when it grants its reward: set by the
        // screen that asked for it (showRewarded with a payout), run once on that
        // advertisement's reward event, and dropped when it closes or fails to show unrewarded.
        // A rewarded advertisement asked for without a payout pays nothing.
        std::function<void(App&)> rewardedPayout;
        // When the last advertisement the player did not ask for was shown (real seconds of the
        // App); the cap counts from the start of the game, so none opens its first minutes.
        double lastUnaskedAd = 0;
    };
    static HubState& state(App& app);

    static constexpr const char* kUserId = "USER_ID";
    static constexpr int kCaseOpeningScene = build::kCaseOpening;
    static constexpr int kInventoryScene = build::kInventory;
    // The frequency cap of advertisements the player did not ask for: at most one per this many
    // seconds (a profile setting, 0 to 86400, default three minutes), and never on leaving a match
    // within its first minute.
    static constexpr const char* kAdCapKey = keys::AdIntervalSeconds;
    static constexpr double kDefaultAdInterval = 180.0;
    static constexpr double kAdMatchMinimum = 60.0;
    static double adInterval(App& app);
    static void setAdInterval(App& app, double seconds);

    // The ad unit ids come from the settings unless the scene set them.
    std::string adUnitId;
    std::string rewardedAdUnitId;
    int retryAttempt = 0;

    ServiceHub();
    // A copy (of a template or a live object) takes the fields; its own start subscribes anew.
    ServiceHub(const ServiceHub& other);

    void Awake() override;
    void Start() override;

    void showInterstitial();
    void showRewarded() override;
    void showUnaskedRewarded(double matchSeconds) override;
    // The interstitial the game shows unasked (leaving the workshop), under the same cap.
    void showUnaskedInterstitial();
    // Whether the cap lets an unasked advertisement open now; a true answer counts as one shown.
    bool takeUnaskedSlot(double matchSeconds = kAdMatchMinimum);
    // Shows the rewarded advertisement that pays `payout` on its completion; false (and a load
    // requested, nothing paid) when none is ready.
    bool showRewarded(std::function<void(App&)> payout);
    void LoadInterstitial();
    void LoadRewardedAd();

    // Ad-mediation event handlers (registered in this order at start).
    void OnSdkInitializedEvent(const AdSdkConfiguration& config);
    void OnInterstitialLoadedEvent(const std::string& unit, const AdInfo& info);
    void OnInterstitialLoadFailedEvent(const std::string& unit, const AdError& error);
    void OnInterstitialDisplayedEvent(const std::string& unit, const AdInfo& info);
    void OnInterstitialClickedEvent(const std::string& unit, const AdInfo& info);
    void OnInterstitialHiddenEvent(const std::string& unit, const AdInfo& info);
    void OnInterstitialAdFailedToDisplayEvent(const std::string& unit, const AdError& error, const AdInfo& info);
    void OnAdRevenuePaidEvent(const std::string& unit, const AdInfo& info);
    void OnRewardedAdLoadedEvent(const std::string& unit, const AdInfo& info);
    void OnRewardedAdLoadFailedEvent(const std::string& unit, const AdError& error);
    void OnRewardedAdDisplayedEvent(const std::string& unit, const AdInfo& info);
    void OnRewardedAdClickedEvent(const std::string& unit, const AdInfo& info);
    void OnRewardedAdRevenuePaidEvent(const std::string& unit, const AdInfo& info);
    void OnRewardedAdHiddenEvent(const std::string& unit, const AdInfo& info);
    void OnRewardedAdFailedToDisplayEvent(const std::string& unit, const AdError& error, const AdInfo& info);
    void OnRewardedAdReceivedRewardEvent(const std::string& unit, const AdReward& reward, const AdInfo& info);

    // Game-services sign-in answer.
    void OnSignInResult(SignInStatus status);

    // True for a copy that removed itself at creation; it never runs its start.
    bool isDuplicate() const { return duplicate_; }

private:
    void retryLater(const char* method);
    void revenueReport(const AdInfo& info);
    void gameServicesSignIn();
    Routine AccountSignIn();
    void analyticsStart();

    std::string authCode_;  // server authorisation code; never logged
    bool duplicate_ = false;
    std::vector<Subscription> subscriptions_;
};

}  // namespace bm
