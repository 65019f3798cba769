/*
 * Start loads the stored progress, applies any level-ups, saves, and then pays the pending bonuses
 * on top. Experience counts within the current level: reaching maxExp raises the level, subtracts
 * the requirement and multiplies it for the next one. Both experience values are stored as text,
 * and the loader keeps the value in memory when a text is unusable.
 */
#include "profile/LevelSystem.h"

#include <charconv>
#include <cmath>

#include "platform/core/App.h"
#include "platform/gui/ui/Slider.h"
#include "platform/gui/ui/Text.h"
#include "platform/store/SecureStore.h"
#include "profile/PendingBonuses.h"
#include "services/StoreKeys.h"

namespace bm {

// Without a precision, to_chars writes the shortest text that parse reads back as exactly the same
// double.
std::string LevelSystem::toText(double v) {
    char buf[64];
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return ec == std::errc() ? std::string(buf, p) : std::string("0");
}

std::optional<double> LevelSystem::parse(std::string_view text) {
    double v = 0;
    if (text.empty()) return std::nullopt;
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // The whole text must be used, so "12abc" fails. "inf" and "nan" do parse, which is why
    // LoadPlayerPrefs also tests isfinite.
    if (ec != std::errc() || p != text.data() + text.size()) return std::nullopt;
    return v;
}

void LevelSystem::Start() {
    App& a = app();
    watch_.watch(a, [ref = Ref<LevelSystem>(this)] {
        if (ref) ref->OnCheatingDetected();
    });
    UpdateUI(level, currentExp, maxExp);
    LoadPlayerPrefs();
    CheckLevelUp();
    SavePlayerPrefs();
    PendingBonuses& bonuses = pendingBonuses(a);
    // The bonuses must follow the load, which would otherwise overwrite them. Each flag is lowered
    // after its bonus is saved, so the next Start does not pay it again.
    if (bonuses.exp100) {
        payBonus(100);
        bonuses.exp100 = false;
    }
    if (bonuses.exp200) {
        payBonus(200);
        bonuses.exp200 = false;
    }
    if (bonuses.exp5) {
        payBonus(5);
        bonuses.exp5 = false;
    }
}

void LevelSystem::payBonus(double amount) {
    currentExp += amount;
    CheckLevelUp();
    SavePlayerPrefs();
}

void LevelSystem::UpdateUI(int lvl, double currentXp, double maxXp) {
    // maxXp is a divisor and must not be zero.
    if (Slider* s = xpBar.get()) s->setValue(static_cast<float>(currentXp / maxXp));
    if (Text* t = levelText.get()) t->text = "Level " + std::to_string(lvl);
    if (Text* t = xpText.get()) t->text = toText(currentXp) + " / " + toText(maxXp);
}

// Changes memory and the display but not the store; SavePlayerPrefs writes it.
void LevelSystem::AddExp(double amount) {
    currentExp += amount;
    CheckLevelUp();
}

void LevelSystem::CalculateXp() {
    level += 1;
    // The old requirement is subtracted before it grows. With 250 of 100 and a multiplier of 1.5,
    // the result is 150 of 150, which is enough for another level and leaves 0 of 225.
    currentExp -= maxExp;
    maxExp = maxExp * static_cast<double>(multiplyAmount.get());
}

void LevelSystem::CheckLevelUp() {
    Log& log = app().log();
    // The limit ends the loop even if the requirement does not grow; experience left over waits
    // for the next check.
    for (int i = 0; i < kMaxLevelUpsPerCheck; ++i) {
        if (currentExp < maxExp) {
            log.info("You don\u00b4t have enough exp to level up sadly :(");
            break;
        }
        CalculateXp();
        log.info("You level up! You`re now level " + std::to_string(level.get()) + "!");
        log.info("You have " + toText(currentExp) + " exp left!");
    }
    UpdateUI(level, currentExp, maxExp);
}

void LevelSystem::SavePlayerPrefs() {
    App& a = app();
    SecureStore& s = a.secureStore();
    // Read before the writes below, which create these keys. It affects just the log text.
    const bool found = s.HasKey(keys::Level) && s.HasKey(keys::CurrentXp) && s.HasKey(keys::MaxXp);
    const char* text = found ? "Done! We found your old saves so we saved your new infomation!"
                             : "We couldn`t find any save file! So we choose to save the files!";
    s.SetInt(keys::Level, level);
    s.SetString(keys::CurrentXp, toText(currentExp));
    s.SetString(keys::MaxXp, toText(maxExp));
    a.log().info(text);
}

void LevelSystem::LoadPlayerPrefs() {
    App& a = app();
    SecureStore& s = a.secureStore();
    // This one key decides whether a save exists; without it all values in memory stay.
    if (!s.HasKey(keys::CurrentXp)) {
        a.log().info("`We couldn`t find any save game!");
        return;
    }
    level = s.GetInt(keys::Level);
    // A text that does not read back as a number (or a requirement that is not positive) keeps
    // the value in memory rather than breaking the screen or looping through level-ups.
    if (auto v = parse(s.GetString(keys::CurrentXp)); v && std::isfinite(*v)) currentExp = *v;
    else a.log().warning("LevelSystem: the stored CurrentXp is not a number; kept " + toText(currentExp));
    if (auto v = parse(s.GetString(keys::MaxXp)); v && std::isfinite(*v) && *v > 0) maxExp = *v;
    else a.log().warning("LevelSystem: the stored MaxXp is not a positive number; kept " + toText(maxExp));
    UpdateUI(level, currentExp, maxExp);
    a.log().info("YES! We found the save file so we loaded all the infomation!");
}

}  // namespace bm
