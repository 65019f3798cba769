#pragma once
// The weapon holder's sway (see BobMotion). Its bobbingAmount is switched by the selected
// weapon's aim step between the hip and the aimed amount. Prone keeps the idle sway.
#include "character/BobMotion.h"

namespace bm {

class WalkSway : public BobMotion {
protected:
    void chooseGait(const CharacterMotor& m, const Steps& steps) override;
};

}  // namespace bm
