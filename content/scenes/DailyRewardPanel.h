#pragma once
// The menu's daily reward display: one card per day of the reward-timer kit's daily list, the
// card of the day a claim would pay highlighted, a status text ("Day 3 ready!" or the time left
// as hh:mm:ss) and the claim button, interactable only while the kit lets the player claim.
// Claiming goes through the kit, whose prize-claimed event the main menu pays.
//
// The menu's payouts change the money without reloading the scene, so after every daily or timed
// claim this display raises the money display's refresh flag (Navigation::checkBalance).
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Signal.h"
#include "platform/math/Color.h"

namespace bm {
class Button;
class Image;
class Text;
}  // namespace bm

namespace bm::content {

class DailyRewardPanel : public Component {
public:
    std::vector<Ref<Image>> dayFrames;  // index = day of the kit's list
    Ref<Text> statusText;
    Ref<Text> openerText;  // the short status on the button that opens the display (optional)
    Ref<Button> claimButton;
    static constexpr double kWonSeconds = 4.0;
    Color frameColor;
    Color todayColor;

    DailyRewardPanel() = default;
    DailyRewardPanel(const DailyRewardPanel& other)
        : Component(other),
          dayFrames(other.dayFrames),
          statusText(other.statusText),
          openerText(other.openerText),
          claimButton(other.claimButton),
          frameColor(other.frameColor),
          todayColor(other.todayColor) {}

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

    // The claim button's press.
    void Claim();

private:
    double wonUntil_ = 0;
    std::vector<Subscription> subscriptions_;
};

}  // namespace bm::content
