/*
 * Samples the controls once a frame and overwrites the motor's requests: shapedRequest works in
 * the player's own space, and LateUpdate rotates its result into world space.
 */
#include "character/FPSinput.h"

#include <algorithm>

#include "character/CharacterMotor.h"
#include "platform/core/App.h"
#include "platform/input/Input.h"

namespace bm {

FPSinput::FPSinput(const FPSinput& other) = default;

void FPSinput::Awake() { motor = GetComponent<CharacterMotor>(); }

Vector3 FPSinput::shapedRequest(float h, float v) {
    Vector3 d(h, 0, v);
    const float length = d.magnitude();
    // A centred stick has length 0 and would divide by zero.
    if (length > 0) {
        const float capped = std::min(1.0f, length);
        // Half deflection (0, 0.5) gives 0.25; a full diagonal (1, 1) is capped and gives about
        // (0.71, 0.71).
        d = d / length * (capped * capped);
    }
    return d;
}

void FPSinput::LateUpdate() {
    if (!motor) motor = GetComponent<CharacterMotor>();
    if (!motor) return;
    const TouchControls& keys = app().input().touch();
    const Vector3 d = shapedRequest(keys.GetAxis("Horizontal"), keys.GetAxis("Vertical"));
    motor->inputMoveDirection = transform().rotation() * d;
    motor->inputJump = keys.GetKeyDown(KeyCode::Space);
    // Run is held, while the other three fire only in the frame of the press.
    motor->inputRun = keys.GetKey(KeyCode::LeftShift);
    motor->inputCrouch = keys.GetKeyDown(KeyCode::C);
    motor->inputProne = keys.GetKeyDown(KeyCode::LeftControl);
}

}  // namespace bm
