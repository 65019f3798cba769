/*
 * Maps a movement class to its configured speed; an unknown class gives nullopt, which callers can
 * tell from a speed of zero.
 */
#include "match/AnimationSpeed.h"

#include "match/MatchProtocol.h"

namespace bm {

std::optional<float> AnimationSpeed::speedFor(std::string_view movementClass) const {
    using namespace match;
    if (movementClass == kWalking) return walkSpeed;
    if (movementClass == kRunning) return runSpeed;
    if (movementClass == kCrouch) return crouchSpeed;
    if (movementClass == kProne) return proneSpeed;
    return std::nullopt;
}

}  // namespace bm
