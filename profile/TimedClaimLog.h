#pragma once
// A second listener to timed reward claims: while enabled it hears the reward-timer kit's timed
// prize-claimed event, logs the claimed reward's unit and amount and flushes the tamper-resistant
// store. It pays nothing; the main menu pays timed prizes. A "WeaponTools" unit is paid by no
// listener: the weapon tools live in the WeaponToolsCounter of the screen showing them, and a
// second payer here would pay a prize twice once the menu learns the unit.
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Signal.h"
#include "platform/store/SecureValue.h"
#include "profile/TamperWatch.h"
#include "platform/core/GameObject.h"

namespace bm {

class TimedClaimLog : public Component {
public:
    SecureBool cheat{false};
    Ref<GameObject> EventTimed;

    TimedClaimLog() = default;
    TimedClaimLog(const TimedClaimLog& other) : Component(other), cheat(other.cheat), EventTimed(other.EventTimed) {}

    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnClaimPrizeTimedRewards(int index);
    void ContinueGame();
    void OnCheatingDetected() { cheat = true; }

private:
    TamperWatch watch_;
    Subscription claimed_;
};

}  // namespace bm
