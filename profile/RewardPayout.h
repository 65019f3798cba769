#pragma once
// What a daily or timed reward of the reward-timer kit pays, in one place for every screen that
// pays one (the main menu, the match reward panel), and the line that tells the player what was
// won. Daily: the amount to the money whatever the unit; a "Key" adds its keys, "RPG Legendary"
// and "SAR21" wear their skin. Timed: a "Key" adds its keys, "Money" adds 0.10, a skin name wears
// that skin at once (lent by the timed reward).
#include <string>

namespace bm {

class App;
struct RewardRecord;

struct RewardPayout {
    static void payDaily(App& app, const RewardRecord& record);
    static void payTimed(App& app, const RewardRecord& record);
    // "You won 2 keys", "You won 0.10 $", "You won AK47 | Lion (worn for now)".
    static std::string describeDaily(const RewardRecord& record);
    static std::string describeTimed(const RewardRecord& record);
};

}  // namespace bm
