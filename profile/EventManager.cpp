/*
 * Update polls the reward timer to show or hide the open button, close the panel when no reward is
 * ready and print the countdown. Claim starts an advertisement whose completion calls ClaimReward,
 * which asks the timer again before paying. The flag rewardagain is raised by the can-claim event
 * and lowered by Update or a finished claim, and the panel opens when both flag and timer agree.
 */
#include "profile/EventManager.h"

#include <cstdio>

#include "platform/core/App.h"
#include "platform/core/GameObject.h"
#include "platform/gui/ui/Button.h"
#include "platform/gui/ui/Text.h"
#include "platform/kits/Kits.h"
#include "platform/store/PreferenceDatabase.h"
#include "platform/store/SecureStore.h"
#include "profile/RewardPayout.h"
#include "services/ServiceHub.h"

namespace bm {

// Hours are not wrapped into days: 3725 gives "01:02:05" and 90000 gives "25:00:00". Negative
// input reads as zero.
std::string EventManager::formatTimeLeft(long long s) {
    if (s < 0) s = 0;
    char buf[48];
    std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld", s / 3600, (s / 60) % 60, s % 60);
    return buf;
}

void EventManager::Awake() { adHub = app().FindObjectOfType<ServiceHub>(); }

void EventManager::Start() {
    if (Button* b = buttonClaim.get())
        b->onClick.AddListener([ref = Ref<EventManager>(this)] {
            if (ref) ref->Claim();
        });
}

void EventManager::OnEnable() {
    RewardTimers& timers = kits(app()).rewardTimers();
    canClaim_ = timers.onTimedCanClaim.subscribe([ref = Ref<EventManager>(this)] {
        if (!ref) return;
        ref->say(ref->offerText());
        ref->rewardagain = true;
    });
    initialized_ = timers.onTimedInitialize.subscribe([] {});
}

// Dropping the subscriptions stops the events while disabled; OnEnable makes new ones.
void EventManager::OnDisable() {
    canClaim_.reset();
    initialized_.reset();
}

std::string EventManager::offerText() {
    const auto& list = kits(app()).rewardTimers().timedRewards();
    if (list.empty()) return "Reward Ready!";
    // Cuts as many characters as "You won " has, so the prize follows "Reward Ready!". The
    // described line must be at least that long, since substr throws when it starts past the end.
    return "Reward Ready! " + RewardPayout::describeTimed(list[kShownReward]).substr(std::string("You won ").size());
}

void EventManager::say(const std::string& text) {
    if (Text* t = textInfo.get()) t->text = text;
}

void EventManager::Update() {
    RewardTimers& timers = kits(app()).rewardTimers();
    const bool ready = timers.timedCanClaim();
    if (GameObject* b = openButton.get(); b && b->activeSelf() != ready) b->SetActive(ready);
    if (!ready) {
        rewardagain = false;
        if (GameObject* g = EventTimed.get(); g && g->activeSelf()) g->SetActive(false);
    }
    auto left = timers.timedTimeLeft().count();
    // At zero the line is left alone, so an offer or a "won" message is not overwritten each
    // frame.
    if (left > 0) say(formatTimeLeft(left));
}

void EventManager::Claim() {
    App& a = app();
    if (!kits(a).rewardTimers().timedCanClaim()) return;
    ServiceHub* hub = adHub.get();
    auto paid = [ref = Ref<EventManager>(this)](App&) {
        if (EventManager* m = ref.get()) m->ClaimReward(kShownReward);
    };
    // A missing hub and a hub that returns false both end in the notice, and no reward is claimed.
    if (!hub || !hub->showRewarded(std::move(paid))) say(kNoVideoText);
}

void EventManager::ClaimReward(int index) {
    App& a = app();
    RewardTimers& timers = kits(a).rewardTimers();
    const auto& list = timers.timedRewards();
    if (index < 0 || index >= static_cast<int>(list.size())) return;
    // The claim's stamp and the payout are one transaction. The map has no main menu to pay it.
    PreferenceDatabase::Transaction claim(a.secureStore().database());
    // The claim comes before the payout and can refuse, so a reward that is no longer claimable
    // when the advertisement ends is not paid.
    if (!timers.claimTimedPrize(index)) return;
    RewardPayout::payTimed(a, list[static_cast<std::size_t>(index)]);
    say(RewardPayout::describeTimed(list[static_cast<std::size_t>(index)]));
    if (GameObject* g = EventTimed.get()) g->SetActive(false);
    rewardagain = false;
}

void EventManager::EventCanvasTruee() {
    // Opens the panel only when a reward is ready; otherwise nothing happens (the match goes on).
    const bool ready = rewardagain && kits(app()).rewardTimers().timedCanClaim();
    if (GameObject* g = EventTimed.get()) g->SetActive(ready);
    if (ready) say(offerText());
}

}  // namespace bm
