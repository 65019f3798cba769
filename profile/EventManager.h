#pragma once
// The match reward panel: it trades a rewarded advertisement and leaving the room for a timed
// reward. While enabled it listens to the reward-timer kit's timed can-claim event ("Reward
// Ready!") and shows the timer's time left each frame; the claim button asks the hub for a
// rewarded advertisement, leaves the room through the room controller (the "LeaveRoom" message
// to the object tagged "Network") and claims the kit's only timed reward when the list holds
// exactly one.
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Signal.h"
#include "platform/gui/ui/Text.h"
#include "platform/gui/ui/Button.h"
#include "services/ReklamTamEkran.h"
#include "platform/core/GameObject.h"

namespace bm {


class EventManager : public Component {
public:
    static constexpr const char* kRoomTag = "Network";

    // Fields, in declaration order.
    Ref<Text> textInfo;
    Ref<GameObject> EventTimed;
    Ref<ReklamTamEkran> reklamcagir1;
    Ref<Button> buttonClaim;
    bool rewardagain = true;

    EventManager() = default;
    EventManager(const EventManager& other)
        : Component(other), textInfo(other.textInfo), EventTimed(other.EventTimed), reklamcagir1(other.reklamcagir1),
          buttonClaim(other.buttonClaim), rewardagain(other.rewardagain) {}

    // "{0:D2}:{1:D2}:{2:D2}" of hours, minutes and seconds.
    static std::string formatTimeLeft(long long totalSeconds);

    void Awake() override;
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

    void Claim();
    void ClaimReward(int index);
    void EventCanvasTruee();

private:
    void leaveRoom();
    Subscription canClaim_;
    Subscription initialized_;
};

}  // namespace bm
