/*
 * Builds the daily and timed reward lists once per App, words their prizes for the screens, and
 * hands the lists to the local reward-timer kit. Both public getters go through one lazy builder,
 * so whichever is called first fills both lists. Each record takes its picture from a cache keyed
 * by unit name, which is also the name the prize texts print.
 */
#include "content/RewardLists.h"

#include <cstdio>
#include <map>
#include <memory>

#include "content/MenuPictures.h"
#include "platform/core/App.h"
#include "platform/kits/Kits.h"

namespace bm::content {

namespace {

// The records carry only what ref() gives, while byUnit holds the shared pointers that keep the
// textures alive. An entry must therefore stay in the map as long as a record refers to it.
struct RewardPictures {
    std::map<std::string, std::shared_ptr<Texture>> byUnit;
    std::vector<RewardRecord> daily, timed;
};

std::shared_ptr<Texture> drawUnit(const std::string& unit) {
    if (unit == "Key") return pictures::key(Color(0.85f, 0.72f, 0.30f, 1));
    if (unit == "Money") return pictures::coin();
    // A weapon's picture in the colours of its skin, named in the unit ("AK47 | Lion").
    static const std::map<std::string, std::pair<Color, Color>> skins = {
        {"AK47 | Lion", {Color(0.55f, 0.38f, 0.18f, 1), Color(0.95f, 0.70f, 0.20f, 1)}},
        {"MP5 | Wings", {Color(0.30f, 0.34f, 0.40f, 1), Color(0.85f, 0.90f, 1.00f, 1)}},
        {"M87 | Skull", {Color(0.18f, 0.18f, 0.20f, 1), Color(0.92f, 0.92f, 0.88f, 1)}},
        {"DEAGLE | Skull", {Color(0.25f, 0.25f, 0.28f, 1), Color(0.90f, 0.88f, 0.80f, 1)}},
        {"BLASER | Blood", {Color(0.22f, 0.10f, 0.10f, 1), Color(0.85f, 0.10f, 0.12f, 1)}},
        {"RPG | Flame", {Color(0.30f, 0.32f, 0.22f, 1), Color(1.00f, 0.45f, 0.05f, 1)}},
        {"SAR21", {Color(0.30f, 0.40f, 0.30f, 1), Color(0.60f, 0.85f, 0.55f, 1)}},
        {"RPG Legendary", {Color(0.35f, 0.28f, 0.10f, 1), Color(1.00f, 0.85f, 0.25f, 1)}},
    };
    auto it = skins.find(unit);
    // A unit without an entry in the skin table still gets a picture, a weapon in neutral grey.
    return it != skins.end() ? pictures::weapon(it->second.first, it->second.second)
                             : pictures::weapon(Color(0.4f, 0.4f, 0.45f, 1), Color(0.6f, 0.6f, 0.65f, 1));
}

// Draws a unit's picture on its first use and reuses it afterwards: "Key" stands twice in the
// daily list and once in the timed one, but is drawn once.
RewardRecord record(RewardPictures& p, std::string unit, int amount) {
    auto& texture = p.byUnit[unit];
    if (!texture) texture = drawUnit(unit);
    return RewardRecord{std::move(unit), amount, texture->ref()};
}

RewardPictures& lists(App& app) {
    RewardPictures& p = app.state<RewardPictures>();
    // An empty daily list means nothing is built yet. Both lists are filled in this one pass, so
    // the push_back below cannot append the timed rewards a second time.
    if (p.daily.empty()) {
        p.daily = {record(p, "Money", 1), record(p, "Key", 1), record(p, "Money", 2),        record(p, "SAR21", 1),
                   record(p, "Money", 3), record(p, "Key", 1), record(p, "RPG Legendary", 5)};
        for (const char* unit : {"Key", "AK47 | Lion", "MP5 | Wings", "M87 | Skull", "Money", "DEAGLE | Skull",
                                 "BLASER | Blood", "RPG | Flame"})
            p.timed.push_back(record(p, unit, 1));
    }
    return p;
}

std::string money(double amount) {
    char text[32];
    std::snprintf(text, sizeof text, "+%.2f $", amount);
    return text;
}

}  // namespace

const std::vector<RewardRecord>& dailyRewardList(App& app) {
    return lists(app).daily;
}
const std::vector<RewardRecord>& timedRewardList(App& app) {
    return lists(app).timed;
}

std::string dailyPrizeText(const RewardRecord& r) {
    // Every day pays its amount in money; the named units give their prize on top.
    if (r.unit == "Money") return money(r.reward);
    // For example, "RPG Legendary" with amount 5 becomes "RPG Legendary +5.00 $".
    return r.unit + " " + money(r.reward);
}

std::string timedPrizeText(const RewardRecord& r) {
    // The amount is fixed here because the timed record holds 1, which would print as "+1.00 $"
    // instead of "+0.10 $".
    if (r.unit == "Money") return money(0.1);
    return r.unit;
}

bool installRewardLists(App& app) {
    // Null means another kit is in use; the function then returns before it builds or changes a
    // list.
    LocalRewardTimers* timers = kits(app).localRewardTimers();
    if (!timers) {
        app.log().warning("reward lists: the reward-timer kit is not the local one; its own lists stay");
        return false;
    }
    timers->options().dailyRewards = dailyRewardList(app);
    timers->options().timedRewards = timedRewardList(app);
    return true;
}

}  // namespace bm::content
