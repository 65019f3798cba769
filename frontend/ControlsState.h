#pragma once
// The key-binding sub-screen of the options screen: a button for every action showing its key.
// Clicking one waits for the next key or mouse button (Escape cancels) and binds it, swapping with
// the action that had it; "Reset keys" gives back the defaults. Every change is stored and applied
// at once. While it waits it holds the input focus, so the key reaches nothing else.
#include <cstdint>
#include <string>

#include "frontend/MenuConstants.h"
#include "platform/core/Component.h"
#include "platform/input/KeyCode.h"
#include "platform/math/Vector2.h"

namespace bm {

class ControlsState : public Component {
public:
    Vector2 offset = MenuConstants::OFFSET;
    std::string controlsSTR = "Controls";

    ControlsState();
    void drawGUI();
    void OnDisable() override;

    // The action waiting for its key (None when none is).
    KeyCode waitingFor() const { return waiting_; }
    const std::string& message() const { return message_; }

private:
    void takeKey();

    KeyCode waiting_ = KeyCode::None;
    std::uint64_t waitingSince_ = 0;
    std::string message_;
};

}  // namespace bm
