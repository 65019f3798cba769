/*
 * Runs the selection and purchase of a workshop weapon. checkWeapon takes the chosen name from the
 * canvas, turns it into a shop index and lets findWeapon show that entry and hide the others.
 * buyWeapon then acts on this selection: it reads the stored state through checkBuy, takes the
 * price and records the purchase through saveBuy.
 */
#include "profile/BuyWeaponNew.h"

#include "platform/core/App.h"
#include "platform/core/GameObject.h"
#include "platform/gui/ui/Button.h"
#include "platform/store/SecureStore.h"
#include "profile/CanvasScript.h"
#include "profile/WeaponBoughtFlag.h"
#include "profile/WeaponToolsCounter.h"
#include "services/StoreKeys.h"
#include "profile/ShopWeapons.h"

namespace bm {

void BuyWeaponNew::Start() {
    weaponPrice = 0;
    watch_.watch(app(), [ref = Ref<BuyWeaponNew>(this)] {
        if (ref) ref->OnCheatingDetected();
    });
    for (std::size_t i = 0; i < weapons.size(); ++i) showEntry(i, false);
}

void BuyWeaponNew::showEntry(std::size_t i, bool on) {
    if (Button* b = buyButtons[i].get()) b->gameObject().SetActive(on);
    if (GameObject* m = weaponModels[i].get()) m->SetActive(on);
    if (GameObject* t = weaponTexts[i].get()) t->SetActive(on);
}

void BuyWeaponNew::checkWeapon() {
    if (CanvasScript* c = cs.get()) weaponName = c->weaponName;
    int i = ShopWeapons::indexOf(weaponName);
    if (i < 0) return;
    index = i;
    weaponPrice = ShopWeapons::all()[static_cast<std::size_t>(i)].price;
    findWeapon(i);
}

// Reads the member index, which checkWeapon sets just before the call. It must be 0 to 2, as it
// addresses the four arrays unchecked.
void BuyWeaponNew::findWeapon(int /*i*/) {
    const std::size_t at = static_cast<std::size_t>(index);
    selectedWeapon = weapons[at];
    selectedButton = buyButtons[at];
    selectedModel = weaponModels[at];
    selectedText = weaponTexts[at];
    showEntry(at, true);
    boughtFlag = selectedWeapon ? selectedWeapon->GetComponent<WeaponBoughtFlag>() : nullptr;
    for (std::size_t j = 0; j < weapons.size(); ++j)
        if (j != at) showEntry(j, false);
}

void BuyWeaponNew::checkBuy() {
    GameObject* w = selectedWeapon.get();
    if (!w) return;
    SecureStore& s = app().secureStore();
    // The current text is passed as the fallback, so a weapon with nothing stored leaves buy as it
    // was.
    buy = s.GetString(keys::weapon(w->name()), buy);
    s.SetInt(keys::weaponPrice(w->name()), weaponPrice);
    if (buy == keys::Bought) {
        weaponBought = true;
        if (Button* b = selectedButton.get()) b->interactable = false;
    } else if (Button* b = selectedButton.get()) {
        b->interactable = true;
    }
}

void BuyWeaponNew::buyWeapon() {
    if (!selectedWeapon) {
        app().log().warning("BuyWeaponNew: no weapon is selected");
        return;
    }
    // Has to run before the test below, since it sets weaponBought from the stored state and so
    // stops a second payment for the same weapon.
    checkBuy();
    WeaponToolsCounter* m = toolsCounter.get();
    if (!m || !m->canBuy(weaponPrice) || weaponBought) return;
    m->changeTools(-weaponPrice);
    saveBuy(weaponName);
    if (Button* b = selectedButton.get()) b->interactable = false;
    // Must follow saveBuy, which sets this flag to false.
    weaponBought = true;
    buy = keys::Bought;
    if (WeaponBoughtFlag* c = boughtFlag.get()) {
        c->bought = true;
        c->boughtText = keys::Bought;
    }
}

void BuyWeaponNew::saveBuy(const std::string& /*saveWeapon*/) {
    App& a = app();
    SecureStore& s = a.secureStore();
    buy = keys::Bought;
    s.SetString(keys::weapon(weaponName), keys::Bought);
    weaponBought = false;
    a.log().info("buyed");
    // The unlock key is a second entry beside the bought text, and only names the shop knows have
    // one.
    if (int i = ShopWeapons::indexOf(weaponName); i >= 0) s.SetInt(ShopWeapons::all()[static_cast<std::size_t>(i)].unlockKey, 1);
}

// Needed between a purchase and the next one: while weaponBought stays true, buyWeapon returns
// before it takes any tools.
void BuyWeaponNew::back() {
    weaponBought = false;
    buy.clear();
}

}  // namespace bm
