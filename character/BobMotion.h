#pragma once
// The figure-of-eight bob shared by CameraBob (camera holder) and WalkSway (weapon holder): once
// per fixed step the phase `timer` advances by the gait's step, the target is the rest position
// offset by sin(t) sideways and sin(2t) up, scaled by the amplitude in use (the parent's origin
// while airborne), and the object moves part of the way there. Phase steps are per fixed step;
// when the time scale is not 1 they scale with the fixed step, so the bob keeps pace in slow
// motion.
//
// On top of the bob an offset of the subclass (the camera's posture drop) is applied every frame,
// so the view follows crouching and lying down at once rather than at the bob's easing.
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/math/Vector3.h"

namespace bm {

class CharacterMotor;

class BobMotion : public Component {
public:
    BobMotion() = default;
    // Out of line: the references' types are complete only in the source file.
    BobMotion(const BobMotion& other);

    float walkBobbingSpeed = 0.21f;
    float runBobbingSpeed = 0.35f;
    float idleBobbingSpeed = 0.1f;
    float bobbingAmount = 0.1f;
    float smooth = 1;
    Vector3 midpoint;
    Ref<GameObject> player;
    float timer = 0;
    float bobbingSpeed = 0;
    Ref<CharacterMotor> motor;
    float BobbingAmount = 0;

    void Awake() override;
    void FixedUpdate() override;
    void Update() override;

protected:
    // Added to the bobbed position; none by default.
    virtual Vector3 offset(const CharacterMotor&) const { return Vector3::zero(); }
    struct Steps {
        float walk, run, idle;
    };
    // False when this step does nothing at all.
    virtual bool bobs(const CharacterMotor&) const { return true; }
    // Sets bobbingSpeed and BobbingAmount for the next step.
    virtual void chooseGait(const CharacterMotor& m, const Steps& steps) = 0;

private:
    void applyOffset();
    Vector3 appliedOffset_;  // the part of localPosition that is offset, not bob
};

}  // namespace bm
