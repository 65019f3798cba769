#pragma once
// Hands the movement axes and the jump, run, crouch and prone controls (through the touch
// controls) to the character motor on the same object, after all other per-frame work
// (LateUpdate), so the motor acts on them in the next frame. The movement request keeps the
// stick's direction and its length follows the square of the deflection, capped at 1.
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/math/Vector3.h"

namespace bm {

class CharacterMotor;

class FPSinput : public Component {
public:
    FPSinput() = default;
    // Out of line: the references' types are complete only in the source file.
    FPSinput(const FPSinput& other);

    Ref<CharacterMotor> motor;

    // The movement request, in the player's own space, for axes h and v.
    static Vector3 shapedRequest(float h, float v);

    void Awake() override;
    void LateUpdate() override;
};

}  // namespace bm
