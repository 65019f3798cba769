#pragma once
// The touch-control layer: on-screen controls (sticks, a look area, buttons) that report as the same
// keys and axes as the keyboard and mouse. Queries here merge the layer with the plain keyboard, so a
// component that reads "through the touch controls" gets either source; Input's own queries never see
// the layer. Touch points arrive through Input's event queue and are mapped to the controls' rectangles
// (GUI space, pixels, y down) when the frame begins.
#include <string>
#include <string_view>
#include <vector>

#include "platform/input/InputEvents.h"
#include "platform/input/KeyCode.h"
#include "platform/math/Rect.h"
#include "platform/math/Vector2.h"

namespace bm {

class Input;

class TouchControls {
public:
    // A virtual joystick: the finger's offset from where it touched down, divided by `radius`, clamped
    // to length 1, gives the two axes (up on screen is positive vertical).
    struct Stick {
        Rect area;
        float radius = 80.0f;
        std::string horizontalAxis = "Horizontal";
        std::string verticalAxis = "Vertical";
        int finger = -1;
        Vector2 origin;
        Vector2 value;
    };
    // A drag area whose finger motion reports as "Mouse X" / "Mouse Y", scaled by `sensitivity`.
    struct LookArea {
        Rect area;
        float sensitivity = 0.1f;
        int finger = -1;
        Vector2 lastPosition;
    };
    // A button that reports as a key while a finger is on it.
    struct Button {
        Rect area;
        KeyCode key = KeyCode::None;
        std::string label;
        int finger = -1;
        bool held = false;
        bool down = false;  // went down this frame
        bool up = false;    // went up this frame
    };

    explicit TouchControls(const Input& input);
    TouchControls(const TouchControls&) = delete;
    TouchControls& operator=(const TouchControls&) = delete;

    // When disabled the layer reports nothing and the merged queries equal the keyboard's.
    bool enabled = true;

    // Layout of the controls. Buttons are matched before sticks and sticks before the look area, so a
    // button drawn over the look area takes its touches. addButton returns false for an unknown key name.
    void addStick(Rect area, float radius, std::string horizontalAxis = "Horizontal",
                  std::string verticalAxis = "Vertical");
    void setLookArea(Rect area, float sensitivity);
    bool addButton(Rect area, std::string_view keyName, std::string label = {});
    void addButton(Rect area, KeyCode key, std::string label = {});
    void clear();
    // The layout the game uses on phones: a movement stick bottom left, the look area over the right
    // half, and buttons for fire (G), aim (Z), reload (R), jump (Space), crouch (C), prone (left Ctrl),
    // run (left Shift), next weapon (2), pick up (F), pause (Tab) and chat (T).
    void useDefaultLayout(float screenWidth, float screenHeight);

    const std::vector<Stick>& sticks() const { return sticks_; }
    const std::vector<Button>& buttons() const { return buttons_; }
    bool hasLookArea() const { return hasLook_; }
    const LookArea& lookArea() const { return look_; }

    // Merged queries: keyboard and mouse (as Input answers them) or the layer. On a desktop the
    // mouse buttons also stand for the two controls a thumb presses most: the left button for
    // Fire (G), the right one for Aim (Z). Like Input's, they answer nothing while the focus is held.
    static KeyCode desktopAlias(KeyCode key);
    bool GetKey(KeyCode key) const;
    bool GetKeyDown(KeyCode key) const;
    bool GetKeyUp(KeyCode key) const;
    bool GetKey(std::string_view keyName) const;
    bool GetKeyDown(std::string_view keyName) const;
    bool GetKeyUp(std::string_view keyName) const;
    // Movement axes add the stick to the keyboard axis and clamp to -1..1; look axes add the look drag.
    float GetAxis(std::string_view axis) const;
    float GetAxisRaw(std::string_view axis) const;

    // The layer alone, never hidden by the focus (for the holders' own buttons, such as Menu).
    bool touchKey(KeyCode key) const;
    bool touchKeyDown(KeyCode key) const;
    bool touchKeyUp(KeyCode key) const;
    float touchAxis(std::string_view axis) const;

    // Driven by Input::beginFrame: forget last frame's transitions, then apply each touch in order.
    void beginFrame();
    void applyTouch(const Touch& touch);

private:
    const Input& input_;
    std::vector<Stick> sticks_;
    std::vector<Button> buttons_;
    LookArea look_;
    bool hasLook_ = false;
    Vector2 lookDelta_;  // GUI-space finger motion over the look area this frame
};

}  // namespace bm
