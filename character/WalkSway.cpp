/*
 * Picks the sway's speed and size from the motor's flags, with later checks overriding earlier
 * ones.
 */
#include "character/WalkSway.h"

#include "character/CharacterMotor.h"

namespace bm {

void WalkSway::chooseGait(const CharacterMotor& m, const Steps& steps) {
    if (m.Walking && !m.Running && !m.prone) {
        bobbingSpeed = steps.walk;
        BobbingAmount = bobbingAmount;
    }
    if (m.Running) {
        bobbingSpeed = steps.run;
        BobbingAmount = bobbingAmount;
    }
    // Has to come last: Running while prone also passes the check above. An amount of 0.1 becomes
    // 0.03 here.
    if ((!m.Running && !m.Walking) || m.prone) {
        bobbingSpeed = steps.idle;
        BobbingAmount = bobbingAmount * 0.3f;
    }
}

}  // namespace bm
