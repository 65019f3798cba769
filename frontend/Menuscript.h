#pragma once
// The controller of the menu scene (build index 0): the first-run consent dialog for personalised
// advertising, the server-region window (immediate-mode GUI), the buttons that lead to the lobby,
// the case opening and the weapon workshop, the outside links, the leaderboard, the screenshot
// share behind "invite friends", the new-player achievement, and the payout of daily and timed
// reward prizes into the tamper-resistant store.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "services/BuildIndex.h"
#include "frontend/CurrentWindow.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Signal.h"
#include "platform/kits/GameServices.h"
#include "platform/store/SecureValue.h"

namespace bm {

class GameObject;
class GuiSkin;

class Menuscript : public Component {
public:
    static constexpr int kRegionCount = 13;
    static constexpr int kNoRegionIndex = 4;  // "-None-": the preferred region is left unchanged
    static constexpr const char* kConsentKey = "GpdrSelected";
    static constexpr const char* kConsentValue = "Selected";
    static constexpr const char* kShareFileName = "brakmoor-shared.png";
    static constexpr int kLobbyScene = build::kLobby;
    static constexpr int kCaseOpeningScene = build::kCaseOpening;
    static constexpr int kWeaponWorkshopScene = build::kWorkshop;

    // The region code applied by "Save" for a region index; empty for "-None-" and out of range.
    static std::string regionCode(int index);

    // Fields, in declaration order.
    SecureBool cheat;
    Ref<GameObject> GDPR_Popup;
    std::array<std::string, kRegionCount> fromName{"Europe",    "Usa",        "Asia",          "Japanese",    "-None-",
                                                   "Australia", "Usa West",   "South America", "Canada East", "South Korea",
                                                   "India",     "Russia",     "Russia East"};
    std::shared_ptr<GuiSkin> guiSKin;
    CurrentWindow currentWindow = CurrentWindow::Main;
    std::string selectedRegion = "eu";
    std::string fromPrefsName = "SelectedFrom";
    int selectedFrom = 0;

    Menuscript() = default;
    Menuscript(const Menuscript& other);

    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnGUI() override;

    // Operations bound to the menu's buttons.
    void Profile();
    void AdsSettings();
    void OnUserClickAccept();
    void OnUserClickCancel();
    void OnUserClickPrivacyPolicy();
    void Roomlist();
    void CaseSimulator();
    void WeaponWorkshop();
    void Discord();
    void InviteFriends();
    void Leaderboard();

    // Operations the component calls itself.
    void AchievementCheck();
    void UnlockNewPlayerAchi();
    void OnClaimPrizeDailyRewards(int day);
    void OnClaimPrizeTimedRewards(int index);
    Routine ShareScreenshot();

    // The server-region window's contents, in window coordinates (called inside the window).
    void drawRegionWindow(int id);

private:
    void consent(bool given);
    void applyRegion(const std::string& code);
    void storeRegionIndex();
    void onAchievements(const std::vector<AchievementState>& achievements);

    std::vector<Subscription> tamper_;
    std::vector<Subscription> rewards_;
};

}  // namespace bm
