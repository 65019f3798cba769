/*
 * Eases an object's local position along a bob in each fixed step and lays a subclass's offset
 * over it. FixedUpdate builds the target from the current phase, and chooseGait then sets the
 * phase step and amplitude for the step after. appliedOffset_ records how much of localPosition is
 * offset, which lets the two motions share one position.
 */
#include "character/BobMotion.h"

#include <cmath>

#include "character/CharacterMotor.h"
#include "platform/core/App.h"
#include "platform/math/Mathf.h"

namespace bm {

BobMotion::BobMotion(const BobMotion& other) = default;

namespace {
constexpr float kTwoPi = 2.0f * Mathf::PI;
constexpr float kReferenceStep = 0.02f;
}  // namespace

void BobMotion::Awake() {
    player = &gameObject().root();
    motor = player->GetComponent<CharacterMotor>();
    midpoint = transform().localPosition;
}

void BobMotion::FixedUpdate() {
    // Looks again in case the player had no motor yet when Awake ran.
    if (!motor && player) motor = player->GetComponent<CharacterMotor>();
    if (!motor) return;
    const CharacterMotor& m = *motor;
    if (!bobs(m)) {
        applyOffset();
        return;
    }
    const Time& time = app().time();
    Steps steps{walkBobbingSpeed, runBobbingSpeed, idleBobbingSpeed};
    if (time.timeScale != 1.0f) {
        // With a fixed step of 0.01 the scale is 0.5, so a walk step of 0.21 becomes 0.105.
        const float scale = time.fixedDeltaTime / kReferenceStep;
        steps = {steps.walk * scale, steps.run * scale, steps.idle * scale};
    }
    const float t = timer;
    const float waveY = std::sin(2 * t);
    timer = t + bobbingSpeed;
    if (timer > kTwoPi) timer -= kTwoPi;

    Vector3 target = midpoint;
    if (waveY != 0) {
        target = m.grounded ? Vector3(midpoint.x + std::sin(t) * BobbingAmount, midpoint.y + waveY * BobbingAmount, 0)
                            : Vector3::zero();
    }
    chooseGait(m, steps);
    const float k = Mathf::Clamp01(time.fixedDeltaTime * smooth);
    // The offset is taken off before easing and put back after; otherwise the Lerp would pull it
    // towards the rest position.
    const Vector3 bobbed = transform().localPosition - appliedOffset_;
    transform().localPosition = Vector3::Lerp(bobbed, target, k) + appliedOffset_;
    applyOffset();
}

void BobMotion::Update() { applyOffset(); }

void BobMotion::applyOffset() {
    if (!motor) return;
    const Vector3 o = offset(*motor);
    // Adds only the change since the last call, so repeated calls with the same offset move
    // nothing.
    transform().localPosition += o - appliedOffset_;
    appliedOffset_ = o;
}

}  // namespace bm
