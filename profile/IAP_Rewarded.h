#pragma once
// The money offer of the case scenes: a panel that trades a rewarded advertisement for 0.2 money.
// At start it installs its payout in the advertisement hub, which runs it when a rewarded
// advertisement grants its reward in build index 28 or 29; the payout adds 0.2 to "Balance2",
// raises the balance-refresh flag `checkBalance` for the money display and hides the offer panel
// when this screen is still there.
#include <functional>
#include <string>

#include "content/BuildIndex.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/store/SecureValue.h"
#include "profile/TamperWatch.h"
#include "services/ReklamTamEkran.h"
#include "platform/core/GameObject.h"

namespace bm {

class App;

class IAP_Rewarded : public Component {
public:
    static constexpr float kPayout = 0.2f;
    static constexpr int kMenuScene = build::kMenu;
    static constexpr const char* kEveryplayName = "EveryplayTest";

    // The static balance-refresh flag, per App: a money payout happened and the money display
    // must show the balance again (the money panel clears it).
    struct Statics {
        bool checkBalance = false;
    };
    static bool& checkBalance(App& app);

    // Fields, in declaration order.
    Ref<GameObject> AdPanel;
    Ref<GameObject> everyplayobje;
    SecureBool cheat{false};
    Ref<ReklamTamEkran> reklamcagir3;
    // The game's sound player ("Info").
    std::function<void(const std::string&)> playSound;

    void Awake() override;
    void Start() override;

    void GetMoney();
    void CancelAd();
    void ShowRewardedAd();
    void videofinished();
    void Exitbuttonum();
    void OnSceneLoaded();
    void OnCheatingDetected() { cheat = true; }

    // The payout itself: 0.2 money and the refresh flag, with or without a screen.
    static void payout(App& app);

private:
    void hideEveryplay();
    TamperWatch watch_;
};

}  // namespace bm
