/*
 * Logs each claimed timed reward and flushes the secure store. The claim subscription lives from
 * OnEnable to OnDisable, while the tamper alerts are taken once in Start and outlast a disable.
 */
#include "profile/TimedClaimLog.h"

#include "platform/core/App.h"
#include "platform/core/GameObject.h"
#include "platform/kits/Kits.h"
#include "platform/store/SecureStore.h"

namespace bm {

void TimedClaimLog::Start() {
    watch_.watch(app(), [ref = Ref<TimedClaimLog>(this)] {
        if (ref) ref->OnCheatingDetected();
    });
}

void TimedClaimLog::OnEnable() {
    claimed_ = kits(app()).rewardTimers().onTimedClaimPrize.subscribe([ref = Ref<TimedClaimLog>(this)](int index) {
        if (ref) ref->OnClaimPrizeTimedRewards(index);
    });
}

void TimedClaimLog::OnDisable() { claimed_.reset(); }

void TimedClaimLog::OnClaimPrizeTimedRewards(int index) {
    App& a = app();
    const auto& list = kits(a).rewardTimers().timedRewards();
    // The index comes from the event, so it is checked before use: with 3 rewards, 0 to 2 pass,
    // while -1 and 3 give a warning and no save.
    if (index < 0 || static_cast<std::size_t>(index) >= list.size()) {
        a.log().warning("TimedClaimLog: the kit has no timed reward " + std::to_string(index));
        return;
    }
    const RewardRecord& r = list[static_cast<std::size_t>(index)];
    a.log().info(r.unit);
    a.log().info(std::to_string(r.reward));
    a.secureStore().Save();
}

void TimedClaimLog::ContinueGame() {
    if (GameObject* g = EventTimed.get()) g->SetActive(false);
}

}  // namespace bm
