/*
 * Reads the motor's gait flags each fixed step and turns them into timed footstep clips.
 * FixedUpdate decides which gait applies, and tryStep checks the wait, picks the clip and plays
 * it. All gaits share lastStep and StepLenght, so changing gait does not restart the wait.
 */
#include "character/FPSSoundController.h"

#include "character/CharacterMotor.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/App.h"
#include "platform/core/GameObject.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"

namespace bm {

FPSSoundController::FPSSoundController(const FPSSoundController& other) = default;

void FPSSoundController::Awake() {
    StepLenght = walkStepLength;
    motor = GetComponent<CharacterMotor>();
}

void FPSSoundController::tryStep() {
    // A zero interval mutes this try only; the caller still assigns its gait's interval
    // afterwards.
    if (StepLenght == 0) return;
    const double now = app().time().time;
    if (!(now > lastStep + StepLenght)) return;
    // Stamped before a clip is looked up, so a step with no clip to play still uses up its
    // interval. A step at 10.00 with 0.45 set allows the next one after 10.45.
    lastStep = static_cast<float>(now);
    const std::vector<std::shared_ptr<const AudioClip>>* sounds = &walkSounds;
    if (!surfaceSounds.empty())
        if (auto it = surfaceSounds.find(surfaceUnderfoot()); it != surfaceSounds.end() && !it->second.empty())
            sounds = &it->second;
    if (sounds->empty()) return;
    // (A single clip draws nothing from the game's random stream.)
    const std::size_t pick =
        sounds->size() > 1 ? static_cast<std::size_t>(app().random().RangeInt(0, static_cast<int>(sounds->size()) - 1)) : 0;
    const auto& clip = (*sounds)[pick];
    if (auto* source = GetComponent<AudioSource>()) {
        source->clip = clip;
        source->Play();
    }
}

std::string FPSSoundController::surfaceUnderfoot() const {
    // From just above the feet (the body's centre is a metre above them) down past the ground;
    // the player's own hit boxes are triggers and are passed through.
    constexpr float kFeet = 0.9f, kReach = 0.6f;
    RaycastHit hit;
    // With the centre 1 above the feet, the ray starts 0.1 above them and ends 0.5 below.
    const Vector3 from = transform().position() - Vector3(0, kFeet, 0);
    if (!Physics::Raycast(app(), from, Vector3::down(), hit, kReach, Physics::DefaultRaycastLayers, QueryTriggerInteraction::Ignore) || !hit.collider)
        return {};
    return hit.collider->gameObject().tag();
}

void FPSSoundController::FixedUpdate() {
    if (!motor) motor = GetComponent<CharacterMotor>();
    if (!motor || motor->prone) return;
    const CharacterMotor& m = *motor;
    if (m.Walking && m.grounded && !m.crouch) {
        tryStep();
        StepLenght = walkStepLength;
    }
    // The gait checks are not exclusive. If an earlier one has just stepped, a positive interval
    // makes tryStep refuse here, so one fixed step gives one sound, and the last matching gait
    // sets the interval.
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
