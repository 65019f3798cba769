#pragma once
// The ad-mediation kit: one SDK that loads and shows full-screen interstitial and rewarded
// advertisements, tells whether a rewarded one was watched to the end, and reports each
// impression's revenue. Events are raised on the App's main thread.
#include <string>
#include <vector>

#include "platform/core/Signal.h"
#include "platform/kits/Kit.h"

namespace bm {

struct AdInfo {
    std::string adUnitIdentifier;
    std::string adFormat;     // "INTER" or "REWARDED"
    std::string networkName;  // the network that filled the request
    std::string placement;    // as passed to show ("" when none)
    std::string creativeIdentifier;
    double revenue = 0;       // US dollars of this impression; -1 before it is known
};

enum class AdErrorCode {
    Unspecified = -1,
    NoFill = 204,
    NetworkError = -1000,
    SdkNotInitialized = -5,
    AdNotReady = -24,
    AlreadyShowing = -23,
};

struct AdError {
    AdErrorCode code = AdErrorCode::Unspecified;
    std::string message;
};

struct AdReward {
    std::string label;
    int amount = 0;
};

struct AdSdkConfiguration {
    bool isSuccessfullyInitialized = false;
    std::string countryCode;
};

class AdMediation : public Kit {
public:
    // SDK set-up.
    virtual void setSdkKey(const std::string& key) = 0;
    virtual void setUserId(const std::string& userId) = 0;
    // An empty list initialises every ad unit the SDK knows of.
    virtual void initializeSdk(const std::vector<std::string>& adUnitIds = {}) = 0;
    virtual bool isInitialized() const = 0;
    virtual void setHasUserConsent(bool consent) = 0;
    virtual void setDoNotSell(bool doNotSell) = 0;
    virtual void setIsAgeRestrictedUser(bool restricted) = 0;

    // Interstitials.
    virtual void loadInterstitial(const std::string& adUnitId) = 0;
    virtual bool isInterstitialReady(const std::string& adUnitId) const = 0;
    virtual void showInterstitial(const std::string& adUnitId, const std::string& placement = "",
                                  const std::string& customData = "") = 0;
    // Rewarded advertisements.
    virtual void loadRewardedAd(const std::string& adUnitId) = 0;
    virtual bool isRewardedAdReady(const std::string& adUnitId) const = 0;
    virtual void showRewardedAd(const std::string& adUnitId, const std::string& placement = "",
                                const std::string& customData = "") = 0;

    Signal<const AdSdkConfiguration&> onSdkInitialized;

    struct InterstitialEvents {
        Signal<const std::string&, const AdInfo&> loaded;
        Signal<const std::string&, const AdError&> loadFailed;
        Signal<const std::string&, const AdInfo&> displayed;
        Signal<const std::string&, const AdInfo&> clicked;
        Signal<const std::string&, const AdInfo&> hidden;
        Signal<const std::string&, const AdError&, const AdInfo&> displayFailed;
        Signal<const std::string&, const AdInfo&> revenuePaid;
    } interstitial;

    struct RewardedEvents {
        Signal<const std::string&, const AdInfo&> loaded;
        Signal<const std::string&, const AdError&> loadFailed;
        Signal<const std::string&, const AdInfo&> displayed;
        Signal<const std::string&, const AdInfo&> clicked;
        Signal<const std::string&, const AdInfo&> revenuePaid;
        Signal<const std::string&, const AdInfo&> hidden;
        Signal<const std::string&, const AdError&, const AdInfo&> displayFailed;
        // Raised only when the advertisement was watched to the end.
        Signal<const std::string&, const AdReward&, const AdInfo&> receivedReward;
    } rewarded;
};

}  // namespace bm
