#pragma once
// The small records Input hands out about one frame: key transitions and typed characters in order,
// mouse-button transitions with their positions, and touch points.
#include "platform/input/KeyCode.h"
#include "platform/math/Vector2.h"

namespace bm {

// One key transition or typed character of the frame, in arrival order. A typed character has key
// None and down true; Return and Backspace key-downs carry '\n' and '\b' as their character.
struct KeyEvent {
    KeyCode key = KeyCode::None;
    bool down = true;
    char32_t character = 0;
};

// A mouse-button transition at a position in GUI space (pixels, y growing downwards).
struct MouseButtonEvent {
    int button = 0;
    bool down = true;
    Vector2 position;
};

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

// One finger as seen this frame; positions in GUI space.
struct Touch {
    int fingerId = 0;
    Vector2 position;
    Vector2 deltaPosition;
    TouchPhase phase = TouchPhase::Began;
};

}  // namespace bm
