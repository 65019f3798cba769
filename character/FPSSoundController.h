#pragma once
// Footsteps: once per fixed step, unless prone, a random clip of walkSounds plays on this object's
// sound source every StepLenght seconds while walking (0.45), running (0.38) or walking crouched
// (0.38) on the ground. Each gait check tries a step with the interval the previous assignment
// left and then sets its own, so a new gait's interval applies from the next try.
//
// The step sounds of the surface underfoot: the tag of what the feet stand on picks its list of
// surfaceSounds ("Metal", "Wood", "Grass", ...); walkSounds serve any other ground.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace bm {

class CharacterMotor;

class FPSSoundController : public Component {
public:
    FPSSoundController() = default;
    // Out of line: the references' types are complete only in the source file.
    FPSSoundController(const FPSSoundController& other);

    std::vector<std::shared_ptr<const AudioClip>> walkSounds;
    std::map<std::string, std::vector<std::shared_ptr<const AudioClip>>> surfaceSounds;
    float walkStepLength = 0.45f;
    float runStepLenght = 0.38f;
    float crouchStepLenght = 0.38f;
    Ref<CharacterMotor> motor;
    float lastStep = -10;
    float StepLenght = 0;

    void Awake() override;
    void FixedUpdate() override;

    // The tag of the solid ground under the feet; empty when there is none within reach.
    std::string surfaceUnderfoot() const;

private:
    void tryStep();
};

}  // namespace bm
