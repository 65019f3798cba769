/*
 * Lets the player claim a timed reward by watching an advertisement. The kit's signal, or the
 * check in Start, leads to onCanClaim, which sets ready_ and enables the buttons; Claim asks the
 * hub for the video, and videoFinished makes the claim and shows the winnings. ready_ and
 * winShownUntil_ guard the status text: Update writes the countdown only when neither holds it
 * back.
 */
#include "frontend/TimedRewardScreen.h"

#include <cstdio>

#include "platform/core/App.h"
#include "platform/gui/ui/Button.h"
#include "platform/gui/ui/Text.h"
#include "platform/kits/Kits.h"
#include "platform/store/PreferenceDatabase.h"
#include "platform/store/SecureStore.h"
#include "profile/RewardPayout.h"
#include "services/ServiceHub.h"

namespace bm {

void TimedRewardScreen::OnEnable() {
    // Emptied first so that a repeated enable cannot leave two subscriptions that both call
    // onCanClaim.
    subscriptions_.clear();
    subscriptions_.push_back(kits(app()).rewardTimers().onTimedCanClaim.subscribe([this] { onCanClaim(); }));
}

void TimedRewardScreen::OnDisable() { subscriptions_.clear(); }

void TimedRewardScreen::Start() {
    if (!hub.get()) hub = app().FindObjectOfType<ServiceHub>();
    for (std::size_t i = 0; i < buttons.size(); ++i)
        if (Button* b = buttons[i].get()) {
            const int index = static_cast<int>(i);
            b->onClick.AddListener([this, index] { Claim(index); });
        }
    // Must come before the check below, which may enable the buttons again.
    setInteractable(false);
    // The kit may have announced a claimable reward before this screen listened.
    if (kits(app()).rewardTimers().timedCanClaim()) onCanClaim();
}

void TimedRewardScreen::setInteractable(bool on) {
    for (auto& ref : buttons)
        if (Button* b = ref.get()) b->interactable = on;
}

void TimedRewardScreen::onCanClaim() {
    ready_ = true;
    winShownUntil_ = 0;
    if (Text* t = statusText.get()) t->text = "Reward Ready!";
    setInteractable(true);
}

void TimedRewardScreen::Update() {
    if (ready_ || app().time().unscaledTime < winShownUntil_) return;
    Text* t = statusText.get();
    if (!t) return;
    const long long left = std::max<long long>(0, kits(app()).rewardTimers().timedTimeLeft().count());
    char text[32];
    // 3725 seconds left shows as 01:02:05.
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", left / 3600, left / 60 % 60, left % 60);
    t->text = text;
}

void TimedRewardScreen::Claim(int index) {
    App& a = app();
    RewardTimers& timers = kits(a).rewardTimers();
    // The kit's reward list must match the eight buttons, so that a valid button index is a valid
    // reward index too.
    if (timers.timedRewards().size() != kButtons || index < 0 || index >= kButtons) return;
    // The reward is claimed when the advertisement has been watched, not at the press.
    auto paid = [ref = Ref<TimedRewardScreen>(this), index](App&) {
        // The video may end after this screen is gone, so the screen is reached through a Ref and
        // checked.
        if (TimedRewardScreen* s = ref.get()) s->videoFinished(index);
    };
    ServiceHub* h = hub.get();
    if (!h || !h->showRewarded(std::move(paid))) {
        // ready_ is still set after an enabled button's press, so Update does not overwrite this
        // text with the countdown.
        if (Text* t = statusText.get()) t->text = kNoVideoText;
        return;  // the buttons stay pressable: the player may try again
    }
    setInteractable(false);
    ready_ = false;
}

void TimedRewardScreen::videoFinished(int index) {
    App& a = app();
    RewardTimers& timers = kits(a).rewardTimers();
    // The skin mark, the claim's stamp and the menu's payout (its listener) are one transaction.
    PreferenceDatabase::Transaction claim(a.secureStore().database());
    if (isSkinReward(index)) a.secureStore().SetInt(kTimedSkinKey, 1);
    if (!timers.claimTimedPrize(index)) return;
    setInteractable(false);
    ready_ = false;
    if (Text* t = statusText.get())
        t->text = RewardPayout::describeTimed(timers.timedRewards()[static_cast<std::size_t>(index)]);
    // A win shown at 100.0 s stays until 104.0 s; unscaled time keeps a changed time scale from
    // stretching it.
    winShownUntil_ = a.time().unscaledTime + kWinSeconds;
}

}  // namespace bm
