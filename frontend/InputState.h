#pragma once
// The controls sub-screen of the options screen. On a phone it toggles the stored control scheme
// "CONTROLS" (0 tilt, 1 touch); elsewhere it lists the keyboard controls.
#include <optional>
#include <string>
#include <vector>

#include "frontend/MenuConstants.h"
#include "platform/core/Component.h"
#include "platform/math/Vector2.h"

namespace bm {

class InputState : public Component {
public:
    static constexpr const char* kControlsKey = "CONTROLS";

    Vector2 offset = MenuConstants::OFFSET;
    std::vector<std::string> controls{"Roll: WASD or arrow keys", "Space: Jump"};
    std::string inputMenuSTR = "Input Menu";
    // Whether the game runs on a phone. The desktop build is not one; a phone port (or a test of
    // the phone screen) sets it.
    std::optional<bool> mobilePlatform;

    InputState();
    void drawGUI();
    bool isMobile() const;
};

}  // namespace bm
