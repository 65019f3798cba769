#pragma once
// The four-line crosshair. Its gap opens with movement (60 + 2 x speed while walking), with
// automatic fire (2 x crosshairResponce) and by crosshairResponce per accepted click of a
// semi-automatic weapon (up to 4 x crosshairResponce), and closes towards defaultDistance
// otherwise. It is hidden while aimed and when the gap exceeds half the screen height.
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/gui/GuiStyle.h"
#include "platform/gui/TextureRef.h"

namespace bm {

class CharacterMotor;
class WeaponManager;
class WeaponScript;

class WeaponCrosshair : public Component {
public:
    WeaponCrosshair() = default;
    // Out of line: the references' types are complete only in the source file.
    WeaponCrosshair(const WeaponCrosshair& other);

    TextureRef crosshairTexture;
    float length = 15;
    float width = 1;
    bool dynamicCrosshair = true;
    float crosshairResponce = 60;
    float defaultDistance = 40;
    float smooth = 0.3f;
    bool crosshair = true;
    GuiStyle lineStyle;
    float distance = 0;
    Ref<CharacterMotor> motor;
    Ref<WeaponManager> weaponManager;
    Ref<WeaponScript> weaponScript;

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnGUI() override;

private:
    void findReferences();
};

}  // namespace bm
