#pragma once
// Turns its object by the look input ("Mouse X" / "Mouse Y" through the touch controls): the
// instance on the player's root turns the body (MouseX), the one on the camera holder tilts the
// view (MouseY), clamped to minimumY..maximumY. The input is applied per frame, not scaled by the
// frame time. While the selected weapon is aimed the sensitivity drops to aimSensitivity; the
// factor chosen in a frame acts from the next frame on. Shots kick the view up through Recoil.
#include <cstdint>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "character/AimSource.h"

namespace bm {

enum class RotationAxes : std::int32_t { MouseXAndY = 0, MouseX = 1, MouseY = 2 };

class FPSMouseLook : public Component {
public:
    FPSMouseLook() = default;

    RotationAxes axes = RotationAxes::MouseXAndY;
    float sensitivity = 4;
    float aimSensitivity = 2;
    float sensitivityX = 15;
    float sensitivityY = 15;
    float minimumY = -80;
    float maximumY = 80;
    float rotationY = 0;
    Ref<AimSource> weapManager;  // the player's weapon slots
    float currentSensitivity = 0;

    // Raises the vertical look angle; the limits apply at the next turn.
    void Recoil(float amount);

    void Awake() override;
    void Start() override;
    void Update() override;
};

}  // namespace bm
