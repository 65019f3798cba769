#include "character/FPSSoundController.h"

#include "character/CharacterMotor.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/App.h"

namespace bm {

FPSSoundController::FPSSoundController(const FPSSoundController& other) = default;

void FPSSoundController::Awake() {
    StepLenght = walkStepLength;
    motor = GetComponent<CharacterMotor>();
}

void FPSSoundController::tryStep() {
    if (StepLenght == 0) return;
    const double now = app().time().time;
    if (!(now > lastStep + StepLenght)) return;
    lastStep = static_cast<float>(now);
    if (walkSounds.empty()) return;
    const auto& clip = walkSounds[app().random().RangeInt(0, static_cast<int>(walkSounds.size()) - 1)];
    if (auto* source = GetComponent<AudioSource>()) {
        source->clip = clip;
        source->Play();
    }
}

void FPSSoundController::FixedUpdate() {
    if (!motor) motor = GetComponent<CharacterMotor>();
    if (!motor || motor->prone) return;
    const CharacterMotor& m = *motor;
    if (m.Walking && m.grounded && !m.crouch) {
        tryStep();
        StepLenght = walkStepLength;
    }
    if (m.Running && m.grounded) {
        tryStep();
        StepLenght = runStepLenght;
    }
    if (m.Walking && m.crouch && m.grounded) {
        tryStep();
        StepLenght = crouchStepLenght;
    }
}

}  // namespace bm
