#pragma once
// On the object with the WeaponManager: the ammunition counter at the bottom right ("∞" for a
// knife, the grenade count for a launcher, "clip | reserve" otherwise) and the slot bar along the
// top edge, whose highlight fades out during a switch, jumps to the new weapon and fades in. The
// slot bar gives every carried weapon an equal share of the screen width.
#include <memory>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/gui/GuiSkin.h"

namespace bm {

class WeaponManager;
class WeaponScript;

class AmmoDisplay : public Component {
public:
    AmmoDisplay() = default;
    // Out of line: the references' types are complete only in the source file.
    AmmoDisplay(const AmmoDisplay& other);

    std::shared_ptr<GuiSkin> guiStyle;
    bool display = true;
    std::int32_t bulletsLeft = 0;
    float clips = 0;
    Ref<WeaponScript> weaponscript;
    Ref<WeaponManager> weaponManager;
    Ref<WeaponScript> currentWeapon;
    float color = 0;

    static constexpr const char* kInfinity = "\xE2\x88\x9E";

    // The counter's text for the weapon shown.
    std::string counterText() const;

    void Awake() override;
    void Update() override;
    void OnGUI() override;
};

}  // namespace bm
