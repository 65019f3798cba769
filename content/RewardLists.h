#pragma once
// The reward-timer kit's two lists as the game ships them, with their pictures made in code.
//
// Daily (seven days, then day 0 again): the menu's daily payout adds a day's amount to the money
// whatever its unit, and "Key", "SAR21" and "RPG Legendary" also give a key of case 0 or lend a
// skin. Timed (eight rewards): "Key", then the seven lent skins and "Money" in the order the
// timed-reward screen and the menu's payout expect (index 0 and 4 are not skins). The payout of a
// timed reward does not read its amount: "Key" sets the key count of case 0 to 1, a skin is worn
// at once, and "Money" adds 0.10; each timed record holds 1 (one prize).
//
// The pictures live as long as the App (App::state), so the records' texture ids stay valid.
#include <string>
#include <vector>

#include "platform/kits/RewardTimers.h"

namespace bm {
class App;
}

namespace bm::content {

const std::vector<RewardRecord>& dailyRewardList(App& app);
const std::vector<RewardRecord>& timedRewardList(App& app);

// What claiming the reward pays, as the reward screens print it: "+2.00 $", "Key", "AK47 | Lion".
std::string dailyPrizeText(const RewardRecord& record);
std::string timedPrizeText(const RewardRecord& record);

// Puts both lists into the App's reward-timer kit. False, with a log line, when the kit is not
// the local one (a replaced kit brings its own lists).
bool installRewardLists(App& app);

}  // namespace bm::content
