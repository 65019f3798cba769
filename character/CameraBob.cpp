/*
 * Fills in the hooks that BobMotion calls: whether to bob in this step, which phase step and
 * amplitude come next, and how far the motor's eyeDrop lowers the holder.
 */
#include "character/CameraBob.h"

#include "character/CharacterMotor.h"

namespace bm {

bool CameraBob::bobs(const CharacterMotor& m) const { return !m.prone; }

Vector3 CameraBob::offset(const CharacterMotor& m) const { return Vector3(0, -m.eyeDrop, 0); }

void CameraBob::chooseGait(const CharacterMotor& m, const Steps& steps) {
    if (m.Walking || m.Running) {
        bobbingSpeed = m.Running ? steps.run : steps.walk;
        BobbingAmount = bobbingAmount;
    } else {
        bobbingSpeed = steps.idle;
        BobbingAmount = bobbingAmount * 0.3f;
    }
}

}  // namespace bm
