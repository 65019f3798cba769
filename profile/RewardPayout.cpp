/*
 * Turns a reward record into store changes and into the sentence shown to the player. Each pay
 * method has a describe method that tests the same unit names, so a new unit has to be added to
 * both. The key count, the timed money amount and the skin table are shared by the two sides,
 * which keeps the text in step with the payment.
 */
#include "profile/RewardPayout.h"

#include <algorithm>

#include "platform/core/App.h"
#include "platform/kits/RewardTimers.h"
#include "platform/store/SecureStore.h"
#include "profile/Money.h"
#include "services/StoreKeys.h"

namespace bm {

namespace {

constexpr float kTimedMoney = 0.1f;

// A key reward is worth at least one key: 0 or a negative reward gives 1, and 3 gives 3.
int keysOf(const RewardRecord& r) { return std::max(1, r.reward); }

std::string keysText(int n) { return std::to_string(n) + (n == 1 ? " key" : " keys"); }

// The worn-skin key and skin number of a timed skin prize; none for another unit.
struct SkinPrize {
    const char* key;
    int skin;
};
// The unit must match a table name exactly, spaces and bar included. The table is static, so the
// returned pointer stays valid after the call.
const SkinPrize* timedSkin(const std::string& unit) {
    static const std::pair<const char*, SkinPrize> table[] = {
        {"AK47 | Lion", {"AK47", 4}},     {"MP5 | Wings", {"MP5", 2}},       {"M87 | Skull", {"M87", 2}},
        {"DEAGLE | Skull", {"Deagle", 2}}, {"BLASER | Blood", {"Blaser", 2}}, {"RPG | Flame", {"RPG", 1}},
    };
    for (const auto& [name, prize] : table)
        if (unit == name) return &prize;
    return nullptr;
}

}  // namespace

// Money is credited before the unit is looked at, so a "Key" record with reward 2 pays 2.00 and
// also adds 2 keys.
void RewardPayout::payDaily(App& app, const RewardRecord& record) {
    SecureStore& store = app.secureStore();
    Money::credit(store, static_cast<float>(record.reward));
    if (record.unit == "Key") store.SetInt(keys::key(0), store.GetInt(keys::key(0)) + keysOf(record));
    else if (record.unit == "RPG Legendary") store.SetInt(keys::RPG, 1);
    else if (record.unit == "SAR21") store.SetInt(keys::Sar21, 1);
}

// Here the record's amount counts only for keys; "Money" pays the fixed kTimedMoney, and an
// unknown unit changes nothing in the store.
void RewardPayout::payTimed(App& app, const RewardRecord& record) {
    SecureStore& store = app.secureStore();
    if (record.unit == "Key") store.SetInt(keys::key(0), store.GetInt(keys::key(0)) + keysOf(record));
    else if (record.unit == "Money") Money::credit(store, kTimedMoney);
    else if (const SkinPrize* skin = timedSkin(record.unit)) store.SetInt(skin->key, skin->skin);
}

// Names the money first, then the extra: reward 2 with unit "Key" reads "You won 2.00 $ and 2
// keys".
std::string RewardPayout::describeDaily(const RewardRecord& record) {
    std::string text = "You won " + Money::format(static_cast<float>(record.reward));
    if (record.unit == "Key") text += " and " + keysText(keysOf(record));
    else if (record.unit == "RPG Legendary") text += " and RPG | Flame";
    else if (record.unit == "SAR21") text += " and SAR21 | Sky";
    return text;
}

std::string RewardPayout::describeTimed(const RewardRecord& record) {
    if (record.unit == "Key") return "You won " + keysText(keysOf(record));
    if (record.unit == "Money") return "You won " + Money::format(kTimedMoney);
    if (timedSkin(record.unit)) return "You won " + record.unit + " (worn for now)";
    return "You won " + record.unit;
}

}  // namespace bm
