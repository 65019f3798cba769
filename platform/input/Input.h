#pragma once
// Keyboard, mouse and touch state of one App, frame by frame.
//
// Devices (the SDL back-end) and the injection API (bots, tests) both only queue events; beginFrame
// takes the queue in arrival order into this frame's state, which is step 1 of every App frame. So a
// press and a release queued for one frame give both GetKeyDown and GetKeyUp that frame, and an
// injected key is indistinguishable from a real one.
//
// Held rule: GetKey is true when the key is down after the frame's events, and also in the frame in
// which it went down, so a key tapped within one frame is seen by held-queries for that frame.
//
// Positions: the device path and guiMousePosition use GUI space (pixels from the top-left, y down);
// mousePosition and mouseDelta use the engine convention (pixels from the bottom-left, y up).
//
// Axes: "Horizontal" (A/D, Left/Right arrows) and "Vertical" (S/W, Down/Up arrows) are -1..1; GetAxisRaw
// is instant and opposing keys cancel to 0; GetAxis moves towards the raw value at `axisSensitivity`
// units per second while keys are held and back to 0 at `axisGravity` when released, snapping to 0 first
// when the direction reverses. "Mouse X" / "Mouse Y" are the frame's mouse motion times
// `mouseSensitivity` (y up), "Mouse ScrollWheel" the wheel times 0.1. setAxis overrides an axis in both
// queries until cleared.
//
// Focus rule, decided here for the whole engine: while a menu, a dialog or a text field holds the focus,
// no game action reads the keyboard or mouse. A holder calls holdFocus() in every frame it is open; the
// focus then counts from that call until the end of the next frame, so it ends by itself when the holder
// closes or is destroyed. While it is held the key, button and axis queries (and the touch layer's merged
// ones) answer as if nothing were pressed or moved, and a key or button that went down while it was held
// stays hidden from them until it is released, so the click on Resume does not also fire. The GUI and
// the holders themselves read through the ui* queries, which the rule never hides. The typed text, the
// event lists and the mouse position are always seen.
//
// Key bindings: the game queries (and the axes built on keys) ask about an action's default key and
// are answered from the key the player bound to it (see KeyBindings). The ui* queries and the event
// lists report the keys as pressed.
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/input/InputEvents.h"
#include "platform/input/KeyBindings.h"
#include "platform/input/KeyCode.h"
#include "platform/input/TouchControls.h"
#include "platform/math/Vector2.h"

namespace bm {

class Input {
public:
    struct Settings {
        float axisSensitivity = 3.0f;
        float axisGravity = 3.0f;
        float mouseSensitivity = 0.1f;
        bool invertY = false;  // "Mouse Y" turned the other way (moving the mouse up looks down)
    };

    Input();
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;

    Settings settings;

    // ---- frame ----
    // Applies every queued event in order; deltaTime (unscaled seconds) drives axis smoothing.
    void beginFrame(float deltaTime);
    std::uint64_t frameCount() const { return frame_; }

    // ---- device path ----
    void pushKeyEvent(KeyCode key, bool down);
    // Absolute position only: the motion is measured from the previous queued position.
    void pushMouseMove(Vector2 guiPosition);
    // Absolute position and the device's relative motion (relative mode keeps the cursor still).
    void pushMouseMove(Vector2 guiPosition, Vector2 guiDelta);
    void pushMouseButton(int button, bool down);
    // Wheel steps; positive y scrolls up (away from the user).
    void pushMouseWheel(Vector2 delta);
    // UTF-8 text typed on the keyboard.
    void pushText(std::string_view utf8);
    void pushTouch(TouchPhase phase, int fingerId, Vector2 guiPosition);
    void pushScreenSize(int width, int height);

    // ---- injection (goes through the queue like devices) ----
    void press(KeyCode key);    // down next frame, held until released
    void release(KeyCode key);
    void tap(KeyCode key);      // down and up within the next frame
    bool press(std::string_view keyName);
    bool release(std::string_view keyName);
    bool tap(std::string_view keyName);
    void setAxis(std::string_view axis, float value);
    void clearAxis(std::string_view axis);
    void clearAxes();
    void moveMouse(Vector2 guiPosition);
    void moveMouseBy(Vector2 guiDelta);
    void click(Vector2 guiPosition, int button = 0);  // move there, press and release
    void typeText(std::string_view utf8) { pushText(utf8); }
    void touchDown(int fingerId, Vector2 guiPosition) { pushTouch(TouchPhase::Began, fingerId, guiPosition); }
    void touchMove(int fingerId, Vector2 guiPosition) { pushTouch(TouchPhase::Moved, fingerId, guiPosition); }
    void touchUp(int fingerId, Vector2 guiPosition) { pushTouch(TouchPhase::Ended, fingerId, guiPosition); }

    // ---- focus ----
    void holdFocus() { focusThisFrame_ = true; }
    bool focusHeld() const { return focusLastFrame_ || focusThisFrame_; }
    // The keys as they are, for the GUI and the focus holders.
    bool uiKey(KeyCode key) const;
    bool uiKeyDown(KeyCode key) const;
    bool uiKeyUp(KeyCode key) const;

    // ---- the player's bindings ----
    KeyBindings& bindings() { return bindings_; }
    const KeyBindings& bindings() const { return bindings_; }

    // ---- game queries (hidden while the focus is held; answered through the bindings) ----
    bool GetKey(KeyCode key) const;
    bool GetKeyDown(KeyCode key) const;
    bool GetKeyUp(KeyCode key) const;
    // Unknown names answer false.
    bool GetKey(std::string_view keyName) const;
    bool GetKeyDown(std::string_view keyName) const;
    bool GetKeyUp(std::string_view keyName) const;
    bool anyKey() const;
    bool anyKeyDown() const;

    bool GetMouseButton(int button) const { return GetKey(mouseButtonKey(button)); }
    bool GetMouseButtonDown(int button) const { return GetKeyDown(mouseButtonKey(button)); }
    bool GetMouseButtonUp(int button) const { return GetKeyUp(mouseButtonKey(button)); }

    Vector2 mousePosition() const;     // engine convention, y up from the bottom
    Vector2 guiMousePosition() const { return mouse_; }  // y down from the top
    Vector2 mouseDelta() const;        // engine convention
    Vector2 guiMouseDelta() const { return mouseDelta_; }
    Vector2 mouseScrollDelta() const { return wheel_; }  // always seen (scroll views)

    // Unknown axes answer 0.
    float GetAxis(std::string_view axis) const;
    float GetAxisRaw(std::string_view axis) const;

    // Characters typed this frame, UTF-8, with '\b' for Backspace and '\n' for Return key-downs.
    const std::string& inputString() const { return text_; }
    const std::vector<KeyEvent>& keyEvents() const { return keyEvents_; }
    const std::vector<MouseButtonEvent>& mouseButtonEvents() const { return mouseEvents_; }
    const std::vector<Touch>& touches() const { return touchList_; }

    int screenWidth() const { return screenWidth_; }
    int screenHeight() const { return screenHeight_; }

    TouchControls& touch() { return touch_; }
    const TouchControls& touch() const { return touch_; }

private:
    enum class EventType { Key, MouseMove, MouseButton, Wheel, Text, Touch, SetAxis, ClearAxis, ClearAxes, Screen };
    struct Event {
        explicit Event(EventType t) : type(t) {}
        EventType type;
        KeyCode key = KeyCode::None;
        bool down = false;
        int button = 0;
        Vector2 position;
        Vector2 delta;
        float value = 0.0f;
        TouchPhase phase = TouchPhase::Began;
        std::string text;  // typed text or axis name
    };
    struct SmoothedAxis {
        std::string name;
        KeyCode positive[2];
        KeyCode negative[2];
        float value = 0.0f;
    };

    void apply(const Event& e);
    void applyKey(KeyCode key, bool down);
    float rawKeyAxis(const SmoothedAxis& axis) const;
    bool gameSees(int key) const { return !focusHeld() && !masked_[static_cast<std::size_t>(key)]; }
    const SmoothedAxis* findSmoothed(std::string_view name) const;
    const float* findOverride(std::string_view name) const;

    std::vector<Event> queue_;
    std::array<bool, kKeyCodeCount> held_{};
    std::array<bool, kKeyCodeCount> down_{};
    std::array<bool, kKeyCodeCount> up_{};
    std::array<bool, kKeyCodeCount> masked_{};  // went down while the focus was held, not yet released
    bool focusLastFrame_ = false;
    bool focusThisFrame_ = false;
    Vector2 mouse_;
    Vector2 queuedMouse_;  // where the queued moves leave the cursor, for absolute-only moves
    Vector2 mouseDelta_;
    Vector2 wheel_;
    std::string text_;
    std::vector<KeyEvent> keyEvents_;
    std::vector<MouseButtonEvent> mouseEvents_;
    std::map<int, Touch> touchPoints_;
    std::vector<Touch> touchList_;
    std::vector<SmoothedAxis> smoothed_;
    std::map<std::string, float, std::less<>> overrides_;
    int screenWidth_ = 1280;
    int screenHeight_ = 720;
    std::uint64_t frame_ = 0;
    KeyBindings bindings_;
    TouchControls touch_;
};

}  // namespace bm
