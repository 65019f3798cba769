#pragma once
// The options (graphics, audio, controls), credits and stage-select screens of the menu scene:
// immediate-mode GUI screens, each an object shown by activating it. They are created inactive;
// each activates `mainMenu` and deactivates itself when the player leaves it, so whoever opens a
// screen deactivates `mainMenu` at the same time.
#include "platform/core/App.h"
#include "platform/core/GameObject.h"

namespace bm::content {

struct OptionScreens {
    GameObject* options = nullptr;
    GameObject* credits = nullptr;
    GameObject* stageSelect = nullptr;
};

OptionScreens buildOptionScreens(App& app, GameObject& mainMenu);

}  // namespace bm::content
