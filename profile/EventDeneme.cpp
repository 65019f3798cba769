/*
 * While enabled, it listens for the kit's timed claim event, logs the unit and amount of the
 * claimed reward and saves the secure store. Its callbacks test a weak reference first, so one
 * that arrives after the component is gone does nothing.
 */
#include "profile/EventDeneme.h"

#include "platform/core/App.h"
#include "platform/core/GameObject.h"
#include "platform/kits/Kits.h"
#include "platform/store/SecureStore.h"

namespace bm {

void EventDeneme::Start() {
    watch_.watch(app(), [ref = Ref<EventDeneme>(this)] {
        if (ref) ref->OnCheatingDetected();
    });
}

void EventDeneme::OnEnable() {
    claimed_ = kits(app()).rewardTimers().onTimedClaimPrize.subscribe([ref = Ref<EventDeneme>(this)](int index) {
        if (ref) ref->OnClaimPrizeTimedRewards(index);
    });
}

void EventDeneme::OnDisable() { claimed_.reset(); }

void EventDeneme::OnClaimPrizeTimedRewards(int index) {
    App& a = app();
    const auto& list = kits(a).rewardTimers().timedRewards();
    // Valid indices run from 0 to size - 1: with three rewards, index 3 ends in the warning and
    // nothing is saved.
    if (index < 0 || static_cast<std::size_t>(index) >= list.size()) {
        a.log().warning("EventDeneme: the kit has no timed reward " + std::to_string(index));
        return;
    }
    const RewardRecord& r = list[static_cast<std::size_t>(index)];
    a.log().info(r.unit);
    a.log().info(std::to_string(r.reward));
    a.secureStore().Save();
}

void EventDeneme::ContinueGame() {
    if (GameObject* g = EventTimed.get()) g->SetActive(false);
}

}  // namespace bm
