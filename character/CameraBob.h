#pragma once
// The camera holder's bob (see BobMotion): none at all while prone; the run or walk step at full
// amplitude while moving, the idle step at 0.3 of it while standing. The holder drops by the
// motor's eyeDrop when crouching or lying down (also while prone, when it does not bob).
#include "character/BobMotion.h"

namespace bm {

class CameraBob : public BobMotion {
protected:
    bool bobs(const CharacterMotor& m) const override;
    void chooseGait(const CharacterMotor& m, const Steps& steps) override;
    Vector3 offset(const CharacterMotor& m) const override;
};

}  // namespace bm
