#pragma once
// The screen from which timed rewards are claimed: one claim button (reward 0), seven skin
// buttons (rewards 1 to 7), a status text and the advertisement hub. A press asks the hub for a
// rewarded advertisement; the reward is claimed (and paid by the menu) when that advertisement
// has been watched, and the status text says what was won. With none ready it says so.
#include <array>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Signal.h"

namespace bm {

class Button;
class ServiceHub;
class Text;

class TimedRewardScreen : public Component {
public:
    static constexpr int kButtons = 8;
    static constexpr const char* kTimedSkinKey = "Timedreward";

    std::array<Ref<Button>, kButtons> buttons;
    Ref<Text> statusText;
    Ref<ServiceHub> hub;  // found by type at start when the scene did not set it

    TimedRewardScreen() = default;
    TimedRewardScreen(const TimedRewardScreen& other)
        : Component(other), buttons(other.buttons), statusText(other.statusText), hub(other.hub) {}

    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

    static constexpr const char* kNoVideoText = "No video is ready yet: try again in a moment";
    static constexpr double kWinSeconds = 4.0;
    // The press of button i.
    void Claim(int index);
    // The advertisement asked for by the press of button i was watched: claim reward i.
    void videoFinished(int index);
    bool ready() const { return ready_; }
    // Whether reward i is a skin, which marks the worn skins as timed-reward skins.
    static bool isSkinReward(int index) { return index != 0 && index != 4 && index > 0 && index < kButtons; }

private:
    void setInteractable(bool on);
    void onCanClaim();

    bool ready_ = false;
    double winShownUntil_ = 0;  // the status text says what was won until then, then the time left
    std::vector<Subscription> subscriptions_;
};

}  // namespace bm
