#pragma once
// A desktop ad-mediation SDK. Loads finish after a delay on the App's unscaled clock (so a paused
// game still gets its advertisements) and succeed with the App's seeded random source: a request
// fails with a network error at `failureRate`, otherwise it is filled at `fillRate` and answered
// "no fill" otherwise. Loads asked for before the SDK has initialised wait for it. A shown
// advertisement is the AdOverlay window on a surviving object; a rewarded one grants its reward
// once it has been shown for `rewardedDuration` seconds, and closing it earlier grants nothing.
//
// Event order of one show: displayed and revenue paid in the next frame, then (rewarded, watched
// to the end) reward granted, then hidden in the frame after the player closed it. Every event is
// raised from frame(), never inside the caller's load or show call.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Ref.h"
#include "platform/kits/AdMediation.h"
#include "platform/kits/AdOverlay.h"

namespace bm {

class App;
class GameObject;

class LocalAdMediation : public AdMediation {
public:
    struct LoadBehaviour {
        double delay = 1.0;       // seconds from request to answer
        double fillRate = 0.9;    // share of answered requests that get an advertisement
        double failureRate = 0;   // share of requests that fail with a network error
    };
    struct Options {
        double initDelay = 0.25;
        LoadBehaviour interstitial;
        LoadBehaviour rewarded{1.5, 0.9, 0};
        double rewardedDuration = 5.0;
        AdReward reward{"Reward", 1};
        float minRevenue = 0.0005f;
        float maxRevenue = 0.02f;
    };
    enum class Format { Interstitial, Rewarded };
    struct LoadRequest {
        Format format;
        std::string adUnitId;
        double time;  // the kit's clock (App unscaled time)
    };

    LocalAdMediation(App& app, Options options);
    ~LocalAdMediation() override;

    void setSdkKey(const std::string& key) override { sdkKey_ = key; }
    void setUserId(const std::string& userId) override { userId_ = userId; }
    void initializeSdk(const std::vector<std::string>& adUnitIds = {}) override;
    bool isInitialized() const override { return initialized_; }
    void setHasUserConsent(bool consent) override { consent_ = consent; }
    void setDoNotSell(bool doNotSell) override { doNotSell_ = doNotSell; }
    void setIsAgeRestrictedUser(bool restricted) override { ageRestricted_ = restricted; }

    void loadInterstitial(const std::string& adUnitId) override { load(Format::Interstitial, adUnitId); }
    bool isInterstitialReady(const std::string& adUnitId) const override { return ready(Format::Interstitial, adUnitId); }
    void showInterstitial(const std::string& adUnitId, const std::string& placement = "",
                          const std::string& customData = "") override {
        show(Format::Interstitial, adUnitId, placement, customData);
    }
    void loadRewardedAd(const std::string& adUnitId) override { load(Format::Rewarded, adUnitId); }
    bool isRewardedAdReady(const std::string& adUnitId) const override { return ready(Format::Rewarded, adUnitId); }
    void showRewardedAd(const std::string& adUnitId, const std::string& placement = "",
                        const std::string& customData = "") override {
        show(Format::Rewarded, adUnitId, placement, customData);
    }

    void frame(App& app) override;

    // What the SDK was told, for the consent dialog and diagnostics.
    std::optional<bool> hasUserConsent() const { return consent_; }
    std::optional<bool> doNotSell() const { return doNotSell_; }
    std::optional<bool> isAgeRestrictedUser() const { return ageRestricted_; }
    const std::string& userId() const { return userId_; }
    bool initializeRequested() const { return initRequested_; }
    // Every load request, in order.
    const std::vector<LoadRequest>& loadHistory() const { return history_; }
    bool isShowing() const { return static_cast<bool>(showing_); }
    Options& options() { return options_; }

    // An SDK key has 86 letters, digits, "_" or "-".
    static bool validSdkKey(const std::string& key);

private:
    enum class UnitState { Idle, Loading, Ready };
    struct Unit {
        Format format = Format::Interstitial;
        std::string id;
        UnitState state = UnitState::Idle;
        std::optional<double> startedAt;  // unset while waiting for initialisation
        bool announceReady = false;       // a load of an already loaded unit answers at once
        AdInfo ad;
    };
    struct Showing {
        Format format = Format::Interstitial;
        std::shared_ptr<AdShowState> state;
        AdInfo ad;
        bool announced = false;
        int clicksSeen = 0;
    };

    void load(Format format, const std::string& id);
    bool ready(Format format, const std::string& id) const;
    void show(Format format, const std::string& id, const std::string& placement, const std::string& customData);
    Unit& unit(Format format, const std::string& id);
    const LoadBehaviour& behaviour(Format format) const;
    double now() const;
    void finishLoad(Unit& u, std::vector<std::function<void()>>& events);
    void closeOverlay();

    App& app_;
    Options options_;
    std::string sdkKey_;
    std::string userId_;
    std::optional<bool> consent_, doNotSell_, ageRestricted_;
    bool initRequested_ = false;
    bool initialized_ = false;
    bool initFailed_ = false;
    double initAt_ = 0;
    std::vector<Unit> units_;
    std::vector<LoadRequest> history_;
    std::vector<std::function<void()>> queued_;  // events raised at the next frame
    std::optional<Showing> showing_;
    Ref<GameObject> overlay_;
    int creativeCounter_ = 0;
};

const char* adFormatName(LocalAdMediation::Format format);

}  // namespace bm
