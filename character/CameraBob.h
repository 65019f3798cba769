#pragma once
// The camera holder's bob (see BobMotion): none at all while prone; the run or walk step at full
// amplitude while moving, the idle step at 0.3 of it while standing.
#include "character/BobMotion.h"

namespace bm {

class CameraBob : public BobMotion {
protected:
    bool bobs(const CharacterMotor& m) const override;
    void chooseGait(const CharacterMotor& m, const Steps& steps) override;
};

}  // namespace bm
