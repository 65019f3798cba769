#pragma once
// The weapon workshop's selection, purchase state and purchase. A purchase takes the price from
// the weapon tools (WeaponToolsCounter), stores "buyed" under "Weapon" + name and the weapon's
// unlock key.
// The purchase state text `buy` carries over to the next selection until `back` clears it, so a
// weapon chosen right after a purchase counts as bought until then.
#include <array>
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/store/SecureValue.h"
#include "profile/TamperWatch.h"
#include "platform/gui/ui/Button.h"
#include "profile/WeaponToolsCounter.h"
#include "profile/CanvasScript.h"
#include "profile/WeaponBoughtFlag.h"
#include "platform/core/GameObject.h"

namespace bm {

class Text;

class BuyWeaponNew : public Component {
public:
    SecureBool cheat{false};
    Ref<WeaponToolsCounter> toolsCounter;
    Ref<CanvasScript> cs;
    Ref<WeaponBoughtFlag> boughtFlag;
    int index = 0;
    SecureInt weaponPrice{0};
    std::string weaponName;
    std::string buy;
    bool weaponBought = false;
    Ref<GameObject> selectedWeapon;
    Ref<Button> selectedButton;
    Ref<GameObject> selectedModel;
    Ref<GameObject> selectedText;
    // Per shop index: the weapon's object (named as the weapon, with a WeaponBoughtFlag), its buy
    // button, its model, its caption.
    std::array<Ref<GameObject>, 3> weapons;
    std::array<Ref<Button>, 3> buyButtons;
    std::array<Ref<GameObject>, 3> weaponModels;
    std::array<Ref<GameObject>, 3> weaponTexts;

    void Start() override;
    void checkWeapon();
    void findWeapon(int i);
    void buyWeapon();
    void checkBuy();
    void saveBuy(const std::string& saveWeapon);
    void back();
    void OnCheatingDetected() { cheat = true; }

private:
    void showEntry(std::size_t i, bool on);
    TamperWatch watch_;
};

}  // namespace bm
