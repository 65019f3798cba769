#pragma once
// The weapon workshop's name and price display and the dispatch of its weapon buttons.
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/gui/ui/Text.h"
#include "platform/gui/ui/Button.h"

namespace bm {

class BuyWeaponNew;


class CanvasScript : public Component {
public:
    std::string weaponName;
    int weaponPrice = 0;
    std::vector<Ref<Button>> buttons;
    Ref<Text> weaponText;
    Ref<Text> priceText;
    Ref<BuyWeaponNew> bw;

    CanvasScript() = default;
    // Defined where BuyWeaponNew is complete, as copying the handle needs it.
    CanvasScript(const CanvasScript& other);

    // A weapon button, with its weapon's name.
    void OnClickedButton(const std::string& name);
    void writeText();
};

}  // namespace bm
