#pragma once
// The match reward panel: it trades a rewarded advertisement for the timed reward it shows (the
// kit's first timed reward, named on the status line). While enabled it listens to the kit's timed
// can-claim event and shows the timer's time left each frame; the claim button asks the hub for a
// rewarded advertisement whose completion claims and pays that reward in one store transaction and
// says what was won. It never leaves the room: the panel opens only while a reward is ready, the
// button that opens it is shown only then, and closing it goes back to the match.
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Signal.h"
#include "platform/gui/ui/Text.h"
#include "platform/gui/ui/Button.h"
#include "services/ServiceHub.h"
#include "platform/core/GameObject.h"

namespace bm {


class EventManager : public Component {
public:
    static constexpr const char* kRoomTag = "Network";

    Ref<Text> textInfo;
    Ref<GameObject> EventTimed;
    Ref<ServiceHub> adHub;
    Ref<Button> buttonClaim;
    bool rewardagain = true;
    // The button that opens the panel; shown only while a reward is ready (optional).
    Ref<GameObject> openButton;
    static constexpr int kShownReward = 0;
    static constexpr const char* kNoVideoText = "No video is ready yet: try again in a moment";

    EventManager() = default;
    EventManager(const EventManager& other)
        : Component(other), textInfo(other.textInfo), EventTimed(other.EventTimed), adHub(other.adHub),
          buttonClaim(other.buttonClaim), rewardagain(other.rewardagain), openButton(other.openButton) {}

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

    // The line naming the reward the panel offers.
    std::string offerText();

private:
    void say(const std::string& text);
    Subscription canClaim_;
    Subscription initialized_;
};

}  // namespace bm
