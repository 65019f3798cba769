/*
 * Simulates an ad SDK as a state machine stepped by frame(). load() takes a unit from Idle to
 * Loading, frame() settles it as Ready or Idle once its delay is over, and show() uses up a Ready
 * unit and opens the overlay. Kit and overlay share one AdShowState: frame() writes the elapsed
 * time and the reward flag into it and reads the click count and the close request from it.
 */
#include "platform/kits/LocalAdMediation.h"

#include "platform/core/App.h"

namespace bm {

namespace {
const char* const kNetworks[] = {"Brakmoor House Ads", "Local Exchange", "Desktop Video Network"};
}

const char* adFormatName(LocalAdMediation::Format format) {
    return format == LocalAdMediation::Format::Interstitial ? "INTER" : "REWARDED";
}

LocalAdMediation::LocalAdMediation(App& app, Options options) : app_(app), options_(std::move(options)) {}

LocalAdMediation::~LocalAdMediation() { closeOverlay(); }

bool LocalAdMediation::validSdkKey(const std::string& key) {
    if (key.size() != 86) return false;
    for (char c : key)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '-'))
            return false;
    return true;
}

double LocalAdMediation::now() const { return app_.time().unscaledTime; }

void LocalAdMediation::initializeSdk(const std::vector<std::string>&) {
    // A repeated call must not push initAt_ further back.
    if (initRequested_) return;
    initRequested_ = true;
    initAt_ = now() + options_.initDelay;
}

const LocalAdMediation::LoadBehaviour& LocalAdMediation::behaviour(Format format) const {
    return format == Format::Interstitial ? options_.interstitial : options_.rewarded;
}

// Finds the unit or adds an idle one. The reference points into units_, so adding another unit may
// invalidate it; use it before the next call.
LocalAdMediation::Unit& LocalAdMediation::unit(Format format, const std::string& id) {
    for (auto& u : units_)
        if (u.format == format && u.id == id) return u;
    Unit u;
    u.format = format;
    u.id = id;
    units_.push_back(std::move(u));
    return units_.back();
}

bool LocalAdMediation::ready(Format format, const std::string& id) const {
    for (auto& u : units_)
        if (u.format == format && u.id == id) return u.state == UnitState::Ready;
    return false;
}

void LocalAdMediation::load(Format format, const std::string& id) {
    // Recorded before the state checks, so requests that start no new load are in the history too.
    history_.push_back(LoadRequest{format, id, now()});
    Unit& u = unit(format, id);
    if (u.state == UnitState::Ready) {
        // The ad already held is announced again by the next frame(); several such calls before
        // that frame give one event.
        u.announceReady = true;
        return;
    }
    if (u.state == UnitState::Loading) return;  // one request per unit at a time, as SDKs do
    u.state = UnitState::Loading;
    // While initialisation is pending the start stays unset and frame() fills it in. With the
    // default delays, initialising at 0 and loading an interstitial at 0.1 starts the wait at
    // about 0.25 and answers at about 1.25. Without an initialise request the delay runs at once.
    if (initialized_ || initFailed_ || !initRequested_) u.startedAt = now();
    else u.startedAt.reset();
}

void LocalAdMediation::finishLoad(Unit& u, std::vector<std::function<void()>>& events) {
    // The queued closures refer to the kit's own event members but copy the id and the ad data,
    // because a handler may load a new unit and so move the elements of units_.
    auto& ev = u.format == Format::Interstitial ? interstitial.loadFailed : rewarded.loadFailed;
    std::string id = u.id;
    auto fail = [&](AdErrorCode code, std::string message) {
        u.state = UnitState::Idle;
        u.startedAt.reset();
        AdError error{code, std::move(message)};
        events.push_back([&ev, id, error] { ev.emit(id, error); });
    };
    // Reached after a failed initialisation, or when none has completed by the end of the delay.
    if (!initialized_) {
        fail(AdErrorCode::SdkNotInitialized, "The SDK is not initialised");
        return;
    }
    const LoadBehaviour& b = behaviour(u.format);
    // Failure is drawn first, fill only among the rest: failureRate 0.1 with fillRate 0.9 gives
    // 10% errors, 81% ads and 9% no fill. Rates of 0 or 1 skip their draw and so use up no number
    // of the App's random source.
    if (b.failureRate > 0 && app_.random().value() < b.failureRate) {
        fail(AdErrorCode::NetworkError, "Network error");
        return;
    }
    if (!(b.fillRate >= 1 || (b.fillRate > 0 && app_.random().value() < b.fillRate))) {
        fail(AdErrorCode::NoFill, "No Fill");
        return;
    }
    u.state = UnitState::Ready;
    u.startedAt.reset();
    u.ad = AdInfo{};
    u.ad.adUnitIdentifier = id;
    u.ad.adFormat = adFormatName(u.format);
    u.ad.networkName = kNetworks[app_.random().RangeInt(0, 2)];
    u.ad.creativeIdentifier = "creative-" + std::to_string(++creativeCounter_);
    u.ad.revenue = -1;
    AdInfo info = u.ad;
    auto& loaded = u.format == Format::Interstitial ? interstitial.loaded : rewarded.loaded;
    events.push_back([&loaded, id, info] { loaded.emit(id, info); });
}

void LocalAdMediation::show(Format format, const std::string& id, const std::string& placement, const std::string&) {
    auto& failed = format == Format::Interstitial ? interstitial.displayFailed : rewarded.displayFailed;
    AdInfo info;
    info.adUnitIdentifier = id;
    info.adFormat = adFormatName(format);
    info.placement = placement;
    // A refused show leaves its unit as it was, so an ad that is Ready can still be shown later.
    if (showing_) {
        queued_.push_back([&failed, id, info] { failed.emit(id, AdError{AdErrorCode::AlreadyShowing, "Another ad is showing"}, info); });
        return;
    }
    Unit& u = unit(format, id);
    if (u.state != UnitState::Ready) {
        queued_.push_back([&failed, id, info] { failed.emit(id, AdError{AdErrorCode::AdNotReady, "Ad not ready"}, info); });
        return;
    }
    // The ad is used up here, so the next show needs a new load. Clearing announceReady stops a
    // pending loaded event from announcing an ad that is already gone.
    u.state = UnitState::Idle;
    u.announceReady = false;
    Showing s;
    s.format = format;
    s.state = std::make_shared<AdShowState>();
    s.ad = u.ad;
    s.ad.placement = placement;
    s.ad.revenue = static_cast<double>(app_.random().Range(options_.minRevenue, options_.maxRevenue));
    s.state->rewarded = format == Format::Rewarded;
    s.state->adUnitId = id;
    s.state->networkName = s.ad.networkName;
    s.state->startedAt = now();
    s.state->rewardAfter = options_.rewardedDuration;
    GameObject& object = app_.createObject("Advertisement Overlay");
    // A scene change during the ad would otherwise destroy the overlay, which frame() takes for a
    // close.
    app_.DontDestroyOnLoad(object);
    object.AddComponent<AdOverlay>(s.state);
    overlay_ = &object;
    showing_ = std::move(s);
}

void LocalAdMediation::closeOverlay() {
    if (GameObject* o = overlay_.get()) app_.Destroy(*o);
    overlay_ = nullptr;
}

void LocalAdMediation::frame(App&) {
    // Events are collected first and raised afterwards, so handlers may load and show freely.
    std::vector<std::function<void()>> events;
    // Takes the refusals queued since the last frame, which are raised first; whatever a handler
    // queues during this frame waits for the next one.
    events.swap(queued_);
    double t = now();

    if (initRequested_ && !initialized_ && !initFailed_ && t >= initAt_) {
        AdSdkConfiguration config;
        config.isSuccessfullyInitialized = validSdkKey(sdkKey_);
        config.countryCode = "US";
        if (config.isSuccessfullyInitialized) {
            initialized_ = true;
        } else {
            initFailed_ = true;
            app_.log().warning("ad mediation: the SDK key does not have the expected form; no advertisements will load");
        }
        // Also done after a failed initialisation, so waiting loads end with SdkNotInitialized
        // instead of hanging.
        for (auto& u : units_)
            if (u.state == UnitState::Loading && !u.startedAt) u.startedAt = t;
        events.push_back([this, config] { onSdkInitialized.emit(config); });
    }

    for (auto& u : units_) {
        if (u.state == UnitState::Ready && u.announceReady) {
            u.announceReady = false;
            auto& loaded = u.format == Format::Interstitial ? interstitial.loaded : rewarded.loaded;
            std::string id = u.id;
            AdInfo info = u.ad;
            events.push_back([&loaded, id, info] { loaded.emit(id, info); });
        }
        if (u.state == UnitState::Loading && u.startedAt && t >= *u.startedAt + behaviour(u.format).delay)
            finishLoad(u, events);
    }

    if (showing_) {
        Showing& s = *showing_;
        AdShowState& st = *s.state;
        st.elapsed = t - st.startedAt;
        bool inter = s.format == Format::Interstitial;
        std::string id = st.adUnitId;
        AdInfo info = s.ad;
        if (!s.announced) {
            s.announced = true;
            auto& displayed = inter ? interstitial.displayed : rewarded.displayed;
            auto& paid = inter ? interstitial.revenuePaid : rewarded.revenuePaid;
            events.push_back([&displayed, id, info] { displayed.emit(id, info); });
            events.push_back([&paid, id, info] { paid.emit(id, info); });
        }
        // Catches up with the shared counter: 3 clicks requested and 1 seen raise two events.
        for (; s.clicksSeen < st.clicksRequested; ++s.clicksSeen) {
            auto& clicked = inter ? interstitial.clicked : rewarded.clicked;
            events.push_back([&clicked, id, info] { clicked.emit(id, info); });
        }
        // The tolerance keeps rounding in the time subtraction from delaying a reward that is due.
        // Testing this before the close means that a close noticed in the very frame the time is
        // reached still earns the reward.
        if (!inter && !st.rewardGranted && st.elapsed + 1e-9 >= st.rewardAfter) {
            st.rewardGranted = true;
            AdReward reward = options_.reward;
            events.push_back([this, id, reward, info] { rewarded.receivedReward.emit(id, reward, info); });
        }
        // The overlay can also vanish without its button (its object destroyed): that is a close.
        if (st.closeRequested || !overlay_) {
            closeOverlay();
            auto& hidden = inter ? interstitial.hidden : rewarded.hidden;
            events.push_back([&hidden, id, info] { hidden.emit(id, info); });
            // Cleared before the events run, so a hidden handler can show the next ad at once. s
            // and st are dangling from here on.
            showing_.reset();
        }
    }

    for (auto& e : events) e();
}

}  // namespace bm
