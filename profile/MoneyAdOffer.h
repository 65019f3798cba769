#pragma once
// The money offer of the case screens (case opening and inventory): a panel that trades a rewarded
// advertisement for 0.2 money. WATCH asks the hub for the advertisement with this offer's payout,
// which the hub runs once, on that advertisement's reward: it adds 0.2 to "Balance2", raises the
// balance-refresh flag `checkBalance` for the money display, hides the offer panel and says what
// was won. No advertisement ready: nothing is paid and the message says so.
#include <functional>
#include <string>

#include "services/BuildIndex.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/gui/ui/Text.h"
#include "platform/store/SecureValue.h"
#include "profile/TamperWatch.h"
#include "services/ServiceHub.h"
#include "platform/core/GameObject.h"

namespace bm {

class App;

class MoneyAdOffer : public Component {
public:
    static constexpr float kPayout = 0.2f;
    static constexpr int kMenuScene = build::kMenu;
    static constexpr const char* kEveryplayName = "EveryplayTest";

    // The balance-refresh flag, kept per App: a money payout happened and the money display
    // must show the balance again (the money panel clears it).
    struct Statics {
        bool checkBalance = false;
    };
    static bool& checkBalance(App& app);

    Ref<GameObject> AdPanel;
    Ref<GameObject> everyplayObject;
    SecureBool cheat{false};
    Ref<ServiceHub> adHub;
    // The game's sound player ("Info").
    std::function<void(const std::string&)> playSound;
    // Where the outcome is told ("You won 0.20 $"), shown for kMessageSeconds; optional.
    Ref<Text> message;
    static constexpr double kMessageSeconds = 4.0;
    static constexpr const char* kWonText = "You won 0.20 $";
    static constexpr const char* kNoVideoText = "No video is ready yet: try again in a moment";

    void Awake() override;
    void Start() override;

    void GetMoney();
    void CancelAd();
    void ShowRewardedAd();
    void videoFinished();
    void exitButton();
    void OnSceneLoaded();
    void OnCheatingDetected() { cheat = true; }

    // The payout itself: 0.2 money and the refresh flag, with or without a screen.
    static void payout(App& app);

private:
    void hideEveryplay();
    void say(const std::string& text);
    Routine hideMessage(std::uint64_t shown);
    std::uint64_t messages_ = 0;
    TamperWatch watch_;
};

}  // namespace bm
