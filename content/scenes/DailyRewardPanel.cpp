/*
 * Mirrors the reward-timer kit's daily state on the menu each frame and passes the claim press on
 * to the kit. Enabling subscribes to both claim events and disabling drops the subscriptions. A
 * successful claim sets wonUntil_, which holds back the texts in Update while the cards and the
 * button go on being refreshed.
 */
#include "content/scenes/DailyRewardPanel.h"

#include <algorithm>
#include <cstdio>

#include "frontend/Navigation.h"
#include "platform/core/App.h"
#include "platform/gui/ui/Button.h"
#include "platform/gui/ui/Image.h"
#include "platform/gui/ui/Text.h"
#include "platform/kits/Kits.h"
#include "profile/RewardPayout.h"

namespace bm::content {

void DailyRewardPanel::OnEnable() {
    RewardTimers& timers = kits(app()).rewardTimers();
    subscriptions_.clear();
    App* a = &app();
    // Captures the App pointer and not the panel, so the callback touches no member of this
    // component.
    auto refresh = [a](int) { Navigation::checkBalance(*a) = true; };
    subscriptions_.push_back(timers.onDailyClaimPrize.subscribe(refresh));
    subscriptions_.push_back(timers.onTimedClaimPrize.subscribe(refresh));
}

void DailyRewardPanel::OnDisable() {
    subscriptions_.clear();
}

void DailyRewardPanel::Update() {
    RewardTimers& timers = kits(app()).rewardTimers();
    const bool ready = timers.dailyCanClaim();
    const int day = timers.availableDay();
    // A day outside the list matches no index, and then no card is highlighted.
    for (std::size_t i = 0; i < dayFrames.size(); ++i)
        if (Image* frame = dayFrames[i].get()) frame->color = static_cast<int>(i) == day ? todayColor : frameColor;
    if (Button* b = claimButton.get()) b->interactable = ready;

    if (app().time().unscaledTime < wonUntil_) return;  // the status says what was won for a moment
    char status[48];
    if (ready) {
        std::snprintf(status, sizeof status, "Day %d ready!", day + 1);
    } else {
        const long long left = std::max<long long>(0, timers.dailyTimeLeft().count());
        // A count of 3725 gives 01:02:05, from 3725 / 3600 = 1, 62 % 60 = 2 and 3725 % 60 = 5.
        std::snprintf(status, sizeof status, "%02lld:%02lld:%02lld", left / 3600, left / 60 % 60, left % 60);
    }
    if (Text* t = statusText.get()) t->text = status;
    if (Text* t = openerText.get()) t->text = ready ? "CLAIM NOW!" : status;
}

void DailyRewardPanel::Claim() {
    RewardTimers& timers = kits(app()).rewardTimers();
    // Read before the claim, so the text names the day that was claimed even if claiming moves the
    // available day on.
    const int day = timers.availableDay();
    if (!timers.claimDailyPrize()) return;
    const auto& list = timers.dailyRewards();
    if (day < 0 || day >= static_cast<int>(list.size())) return;
    // The menu has paid it (it listens to the claim); say what it was.
    const std::string won = RewardPayout::describeDaily(list[static_cast<std::size_t>(day)]);
    if (Text* t = statusText.get()) t->text = won;
    if (Button* b = claimButton.get()) b->interactable = false;
    wonUntil_ = app().time().unscaledTime + kWonSeconds;
}

}  // namespace bm::content
