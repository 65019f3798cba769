#pragma once
// The playback speeds of a remote copy's movement clip per movement class (template data of the
// player object).
#include <optional>
#include <string_view>

namespace bm {

struct AnimationSpeed {
    float walkSpeed = 1;
    float runSpeed = 1;
    float crouchSpeed = 1;
    float proneSpeed = 1;

    // The speed for a streamed movement class ("Walking", "Running", "Crouch", "Prone"); nothing
    // for any other text, which leaves a clip's speed as it was.
    std::optional<float> speedFor(std::string_view movementClass) const;
};

}  // namespace bm
