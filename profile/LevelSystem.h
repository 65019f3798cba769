#pragma once
// The player's level and experience: loaded, levelled up and stored at every start of the screen,
// then the pending round-end (`exp100`), `exp200` and kill (`exp5`) bonuses of pendingBonuses()
// are paid once each, every one followed by a level check and a store. Each level needs
// `multiplyAmount` times the experience of the one before, starting at 200; the excess carries
// over. "Level", "CurrentXp" and "MaxXp" are always written together; the doubles are kept as
// their shortest round-trip decimal text.
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/store/SecureValue.h"
#include "profile/TamperWatch.h"
#include "platform/gui/ui/Text.h"
#include "platform/gui/ui/Slider.h"

namespace bm {


class LevelSystem : public Component {
public:
    static constexpr int kMaxLevelUpsPerCheck = 100;

    // The bonus flags live in pendingBonuses(app).
    SecureInt level{1};
    SecureDouble currentExp{0.0};
    SecureBool cheat{false};
    SecureDouble maxExp{200.0};
    SecureInt multiplyAmount{2};
    Ref<Slider> xpBar;
    Ref<Text> levelText;
    Ref<Text> xpText;

    // The default number-to-text form of a double (shortest text that reads back the same).
    static std::string toText(double v);
    // Reads a whole decimal text as a double; nothing for any other text.
    static std::optional<double> parse(std::string_view text);

    void Start() override;

    void UpdateUI(int lvl, double currentXp, double maxXp);
    void AddExp(double amount);
    void AddExp5() {}
    void CalculateXp();
    void CheckLevelUp();
    void SavePlayerPrefs();
    void LoadPlayerPrefs();
    void OnCheatingDetected() { cheat = true; }

private:
    void payBonus(double amount);
    TamperWatch watch_;
};

}  // namespace bm
