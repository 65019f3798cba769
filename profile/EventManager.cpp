#include "profile/EventManager.h"

#include <cstdio>

#include "platform/core/App.h"
#include "platform/core/GameObject.h"
#include "platform/gui/ui/Button.h"
#include "platform/gui/ui/Text.h"
#include "platform/kits/Kits.h"
#include "services/ReklamTamEkran.h"

namespace bm {

std::string EventManager::formatTimeLeft(long long s) {
    if (s < 0) s = 0;
    char buf[48];
    std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld", s / 3600, (s / 60) % 60, s % 60);
    return buf;
}

void EventManager::Awake() { reklamcagir1 = app().FindObjectOfType<ReklamTamEkran>(); }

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
        if (Text* t = ref->textInfo.get()) t->text = "Reward Ready!";
        ref->rewardagain = true;
    });
    initialized_ = timers.onTimedInitialize.subscribe([] {});
}

void EventManager::OnDisable() {
    canClaim_.reset();
    initialized_.reset();
}

void EventManager::Update() {
    auto left = kits(app()).rewardTimers().timedTimeLeft().count();
    if (left > 0)
        if (Text* t = textInfo.get()) t->text = formatTimeLeft(left);
}

void EventManager::leaveRoom() {
    if (GameObject* room = app().FindWithTag(kRoomTag)) room->SendMessage("LeaveRoom");
}

void EventManager::Claim() {
    if (ReklamTamEkran* hub = reklamcagir1.get()) hub->RewardedReklam();
    leaveRoom();
    if (kits(app()).rewardTimers().timedRewards().size() == 1) ClaimReward(0);
}

void EventManager::ClaimReward(int index) {
    kits(app()).rewardTimers().claimTimedPrize(index);
    if (GameObject* g = EventTimed.get()) g->SetActive(false);
    rewardagain = false;
}

void EventManager::EventCanvasTruee() {
    if (rewardagain) {
        if (GameObject* g = EventTimed.get()) g->SetActive(true);
    } else {
        if (GameObject* g = EventTimed.get()) g->SetActive(false);
        leaveRoom();
    }
}

}  // namespace bm
