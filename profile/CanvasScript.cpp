/*
 * Passes a pressed weapon button on to the workshop and shows the chosen name and price.
 */
#include "profile/CanvasScript.h"

#include "platform/gui/ui/Text.h"
#include "profile/BuyWeaponNew.h"
#include "profile/ShopWeapons.h"

namespace bm {

// A member added to the class must be added to this list too, or copies get its default value.
CanvasScript::CanvasScript(const CanvasScript& other)
    : Component(other), weaponName(other.weaponName), weaponPrice(other.weaponPrice), buttons(other.buttons),
      weaponText(other.weaponText), priceText(other.priceText), bw(other.bw) {}

void CanvasScript::OnClickedButton(const std::string& name) {
    // Stored before checkWeapon is called, because checkWeapon reads the name back from here.
    weaponName = name;
    if (BuyWeaponNew* b = bw.get()) b->checkWeapon();
    writeText();
}

void CanvasScript::writeText() {
    if (Text* t = weaponText.get()) t->text = weaponName;
    int i = ShopWeapons::indexOf(weaponName);
    if (i < 0) return;  // another name leaves the price as it was
    weaponPrice = ShopWeapons::all()[static_cast<std::size_t>(i)].price;
    if (Text* t = priceText.get()) t->text = std::to_string(weaponPrice);
}

}  // namespace bm
