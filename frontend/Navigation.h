#pragma once
// The menu's full-screen panels (main case view, store, inventory, profile, exit dialog), the
// money display, the key shop, and the profile panel filled from the player's public Steam
// profile (name, avatar) with a rank badge earned by opening cases.
//
// Panel requests only set panelNumber and clear slide; the switch happens in the next frame step,
// once. The profile lookup sends the Web API key only inside the request itself: it is never
// logged, shown or kept, and `steamInfo` keeps the address without it.
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "services/BuildIndex.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Signal.h"
#include "platform/gui/ui/Sprite.h"
#include "platform/store/SecureValue.h"

namespace bm {

class App;
class GameObject;
class Image;
class InputField;
class Text;

class Navigation : public Component {
public:
    // The money-display refresh flag that the rewarded-advertisement money payout raises after it
    // has paid: MoneyAdOffer's static `checkBalance`, kept per App.
    static bool& checkBalance(App& app);

    static constexpr int kMenuScene = build::kMenu;
    static constexpr int kCaseOpeningScene = build::kCaseOpening;
    static constexpr const char* kSteamPath = "/ISteamUser/GetPlayerSummaries/v0002/";
    static constexpr std::size_t kSteamIdLength = 17;
    static constexpr int kBadgeStep = 50;  // opened cases per rank

    // Fields, in declaration order.
    int panelNumber = 0;
    SecureInt curNumber = 0;
    bool slide = false;
    SecureBool cheat;
    Ref<GameObject> profilViewPanel;
    Ref<GameObject> caseViewPanel;
    Ref<GameObject> storeViewPanel;
    Ref<GameObject> inventoryViewPanel;
    Ref<GameObject> exitDialogPanel;
    Ref<GameObject> clearSavesPanel;
    Ref<Text> balanceText;
    Ref<Image> userAvatar;
    Ref<Image> rankImage;
    std::vector<Sprite> rankSprites;
    SecureInt currentRank = 0;
    Ref<Text> nickName;
    std::string steamInfo;
    nlohmann::json itemData;
    Ref<GameObject> enterSteamPanel;
    Ref<GameObject> profileStartsPanel;
    Ref<InputField> inputId;
    SecureFloat keyPrice = 0.0f;
    bool isExit = false;
    // The key shop asks before it spends money: the dialog, its message and its YES button (hidden
    // when the money does not cover the price, so the dialog then only says why).
    Ref<GameObject> buyKeyDialog;
    Ref<Text> buyKeyMessage;
    Ref<GameObject> buyKeyConfirm;
    int pendingKey = -1;

    // The game's sound player, which plays a named sound once per call ("ButtonSound", "Info").
    std::function<void(const std::string&)> playSound;

    Navigation() = default;
    Navigation(const Navigation& other);

    void Start() override;
    void Update() override;

    // Operations bound to the menu's buttons.
    void MainPanel() { request(1); }
    void StorePanel() { request(2); }
    void InventoryPanel() { request(3); }
    void ProfilePanel();
    void SetPrice(float price) { keyPrice = price; }
    void BuyKeyButton(int idKey);
    // BUY KEY: opens the confirmation (or the refusal) for key `idKey` at the price set last.
    void AskToBuyKey(int idKey);
    void ConfirmBuyKey();
    void CancelBuyKey();
    void SetSteamId();
    void LogOut();
    void Quit_Yes();
    void Quit_No();
    void ClearSaves();

    // The lookup of a Steam ID's public profile (started by ProfilePanel and SetSteamId).
    Routine profileLookup(std::string steamId);
    Routine avatarDownload(std::string url);

    // The request address: the base, the path and the escaped query values "key" and "steamids".
    static std::string requestUrl(const std::string& base, const std::string& key, const std::string& steamId);
    // Percent-encodes everything but the unreserved characters of RFC 3986.
    static std::string escapeQueryValue(const std::string& value);
    static std::string greeting(const std::string& personaName, const std::string& steamId);

    void showMoney();

private:
    void request(int panel) {
        panelNumber = panel;
        slide = false;
    }
    void showPanel(int panel);
    void sound(const std::string& name);
    std::vector<Subscription> tamper_;
};

}  // namespace bm
