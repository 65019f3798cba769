/*
 * Turns touch points into on-screen sticks, buttons and a look area, and merges them with the
 * keyboard and mouse state of Input. In each frame beginFrame must clear the one-frame state
 * before applyTouch takes the touches, and the queries then read the result. A control owns the
 * finger that landed on it until that finger ends, and a finger drives at most one control. The
 * touch* queries report touch alone and ignore the focus, while the Get* queries add Input's
 * answer and drop the touch part when the focus is held.
 */
#include "platform/input/TouchControls.h"

#include <algorithm>

#include "platform/input/Input.h"
#include "platform/math/Mathf.h"

namespace bm {

// Stores the reference and calls nothing on it: when this object is built as Input's own member,
// that Input is still under construction.
TouchControls::TouchControls(const Input& input) : input_(input) {}

void TouchControls::addStick(Rect area, float radius, std::string horizontalAxis, std::string verticalAxis) {
    Stick s;
    s.area = area;
    // applyTouch divides by the radius, so zero or a negative value is replaced by one pixel.
    s.radius = radius > 0.0f ? radius : 1.0f;
    s.horizontalAxis = std::move(horizontalAxis);
    s.verticalAxis = std::move(verticalAxis);
    sticks_.push_back(std::move(s));
}

void TouchControls::setLookArea(Rect area, float sensitivity) {
    // There is one look area, so a second call replaces the first, whereas sticks and buttons add
    // up.
    look_ = LookArea{};
    look_.area = area;
    look_.sensitivity = sensitivity;
    hasLook_ = true;
}

bool TouchControls::addButton(Rect area, std::string_view keyName, std::string label) {
    auto key = keyCodeFromName(keyName);
    // The name "none" resolves to KeyCode::None and is refused like an unknown name; nothing is
    // added in either case.
    if (!key || *key == KeyCode::None) return false;
    addButton(area, *key, std::move(label));
    return true;
}

void TouchControls::addButton(Rect area, KeyCode key, std::string label) {
    Button b;
    b.area = area;
    b.key = key;
    b.label = std::move(label);
    buttons_.push_back(std::move(b));
}

void TouchControls::clear() {
    sticks_.clear();
    buttons_.clear();
    look_ = LookArea{};
    hasLook_ = false;
    // Drops look motion already gathered in this frame, so it is not reported after its area is
    // gone.
    lookDelta_ = Vector2::zero();
}

void TouchControls::useDefaultLayout(float w, float h) {
    clear();
    // At 1280x720 the unit is 90, so `right` is 1172 and `bottom` is 612. Fire then covers 1172 to
    // 1262 across, 18 pixels from the edge, and the 1.2 unit steps leave the same gap between
    // buttons.
    float unit = std::min(w, h) / 8.0f;  // one button's side
    addStick(Rect(0.0f, h * 0.45f, w * 0.4f, h * 0.55f), unit * 1.2f);
    // Covers the right half, including most buttons. That works because applyTouch offers a new
    // finger to the buttons first.
    setLookArea(Rect(w * 0.5f, 0.0f, w * 0.5f, h), 0.1f);
    float right = w - unit * 1.2f;
    float bottom = h - unit * 1.2f;
    // Buttons carry default keys and touchKey compares them directly, so the player's key bindings
    // do not affect them.
    addButton(Rect(right, bottom, unit, unit), KeyCode::G, "Fire");
    addButton(Rect(right - unit * 1.2f, bottom, unit, unit), KeyCode::Z, "Aim");
    addButton(Rect(right, bottom - unit * 1.2f, unit, unit), KeyCode::Space, "Jump");
    addButton(Rect(right - unit * 1.2f, bottom - unit * 1.2f, unit, unit), KeyCode::R, "Reload");
    addButton(Rect(right, bottom - unit * 2.4f, unit, unit), KeyCode::C, "Crouch");
    addButton(Rect(right - unit * 1.2f, bottom - unit * 2.4f, unit, unit), KeyCode::LeftControl, "Prone");
    addButton(Rect(unit * 0.2f, h * 0.45f - unit * 1.2f, unit, unit), KeyCode::LeftShift, "Run");
    addButton(Rect(right, unit * 0.2f, unit, unit), KeyCode::Tab, "Menu");
    addButton(Rect(right - unit * 1.2f, unit * 0.2f, unit, unit), KeyCode::T, "Chat");
    addButton(Rect(w * 0.5f - unit * 0.5f, bottom, unit, unit), KeyCode::Alpha2, "Switch");
    addButton(Rect(w * 0.5f - unit * 0.5f, bottom - unit * 1.2f, unit, unit), KeyCode::F, "Pick up");
}

void TouchControls::beginFrame() {
    lookDelta_ = Vector2::zero();
    // Only the transitions are cleared. Held buttons, finger ownership and stick values last until
    // a touch event changes them, since a resting finger may send none.
    for (Button& b : buttons_) {
        b.down = false;
        b.up = false;
    }
}

void TouchControls::applyTouch(const Touch& t) {
    const bool ending = t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
    if (t.phase == TouchPhase::Began) {
        for (Button& b : buttons_) {
            // A negative finger means the control is free. A second finger on a taken button falls
            // through to the sticks and the look area.
            if (b.finger < 0 && b.area.Contains(t.position)) {
                b.finger = t.fingerId;
                if (!b.held) b.down = true;
                b.held = true;
                return;
            }
        }
        for (Stick& s : sticks_) {
            if (s.finger < 0 && s.area.Contains(t.position)) {
                s.finger = t.fingerId;
                // The stick centres where the finger lands, so touching the area does not move
                // anything until the finger does.
                s.origin = t.position;
                s.value = Vector2::zero();
                return;
            }
        }
        if (hasLook_ && look_.finger < 0 && look_.area.Contains(t.position)) {
            look_.finger = t.fingerId;
            look_.lastPosition = t.position;
        }
        return;
    }
    // From here on a finger is matched by id and not by position, so sliding off a button keeps it
    // held. A finger that began on no control matches nothing.
    for (Button& b : buttons_) {
        if (b.finger != t.fingerId) continue;
        if (ending) {
            b.finger = -1;
            // `down` is left set, so a touch that begins and ends within one frame reports both
            // transitions.
            if (b.held) b.up = true;
            b.held = false;
        }
        return;
    }
    for (Stick& s : sticks_) {
        if (s.finger != t.fingerId) continue;
        if (ending) {
            s.finger = -1;
            s.value = Vector2::zero();
        } else {
            // The y sign is flipped because GUI y grows downwards. With a radius of 108, a finger
            // 54 right of and 27 above the origin gives (0.5, 0.25); longer drags are cut to
            // length 1.
            Vector2 offset = (t.position - s.origin) / s.radius;
            s.value = Vector2::ClampMagnitude(Vector2(offset.x, -offset.y), 1.0f);
        }
        return;
    }
    if (look_.finger == t.fingerId) {
        // Adds up, as several moves can arrive in one frame, and the final position of an ending
        // touch still counts.
        lookDelta_ += t.position - look_.lastPosition;
        look_.lastPosition = t.position;
        if (ending) look_.finger = -1;
    }
}

bool TouchControls::touchKey(KeyCode key) const {
    if (!enabled) return false;
    for (const Button& b : buttons_)
        if (b.key == key && (b.held || b.down)) return true;
    return false;
}

bool TouchControls::touchKeyDown(KeyCode key) const {
    if (!enabled) return false;
    for (const Button& b : buttons_)
        if (b.key == key && b.down) return true;
    return false;
}

bool TouchControls::touchKeyUp(KeyCode key) const {
    if (!enabled) return false;
    for (const Button& b : buttons_)
        if (b.key == key && b.up) return true;
    return false;
}

float TouchControls::touchAxis(std::string_view axis) const {
    if (!enabled) return 0.0f;
    float v = 0.0f;
    for (const Stick& s : sticks_) {
        // Sticks that share an axis name add up here; the -1..1 limit is applied later, in GetAxis
        // and GetAxisRaw.
        if (s.horizontalAxis == axis) v += s.value.x;
        if (s.verticalAxis == axis) v += s.value.y;
    }
    if (hasLook_) {
        if (axis == "Mouse X") v += lookDelta_.x * look_.sensitivity;
        // Subtracted to make up positive: a 30 pixel drag upwards is y -30, which at sensitivity
        // 0.1 adds 3.
        if (axis == "Mouse Y") v -= lookDelta_.y * look_.sensitivity;
    }
    return v;
}

KeyCode TouchControls::desktopAlias(KeyCode key) {
    switch (key) {
        case KeyCode::G: return KeyCode::Mouse0;  // fire
        case KeyCode::Z: return KeyCode::Mouse1;  // aim
        default: return KeyCode::None;
    }
}

bool TouchControls::GetKey(KeyCode key) const {
    const KeyCode alias = desktopAlias(key);
    // Only the touch part needs the focus test, because Input's own queries already answer false
    // while the focus is held.
    return input_.GetKey(key) || (!input_.focusHeld() && touchKey(key)) || (alias != KeyCode::None && input_.GetKey(alias));
}
bool TouchControls::GetKeyDown(KeyCode key) const {
    const KeyCode alias = desktopAlias(key);
    return input_.GetKeyDown(key) || (!input_.focusHeld() && touchKeyDown(key)) || (alias != KeyCode::None && input_.GetKeyDown(alias));
}
bool TouchControls::GetKeyUp(KeyCode key) const {
    const KeyCode alias = desktopAlias(key);
    return input_.GetKeyUp(key) || (!input_.focusHeld() && touchKeyUp(key)) || (alias != KeyCode::None && input_.GetKeyUp(alias));
}

bool TouchControls::GetKey(std::string_view keyName) const {
    auto key = keyCodeFromName(keyName);
    // An unknown name stops at the empty optional and answers false.
    return key && GetKey(*key);
}
bool TouchControls::GetKeyDown(std::string_view keyName) const {
    auto key = keyCodeFromName(keyName);
    return key && GetKeyDown(*key);
}
bool TouchControls::GetKeyUp(std::string_view keyName) const {
    auto key = keyCodeFromName(keyName);
    return key && GetKeyUp(*key);
}

namespace {
// Look axes are unbounded deltas; every other axis is a -1..1 control.
bool isLookAxis(std::string_view axis) { return axis == "Mouse X" || axis == "Mouse Y"; }
}  // namespace

float TouchControls::GetAxis(std::string_view axis) const {
    // Input's part is smoothed here and instant in GetAxisRaw, while the touch part is the same in
    // both. Stick and keys add before the clamp: full right on both gives 1, and opposite
    // directions cancel to 0.
    float v = input_.GetAxis(axis) + (input_.focusHeld() ? 0.0f : touchAxis(axis));
    return isLookAxis(axis) ? v : Mathf::Clamp(v, -1.0f, 1.0f);
}

float TouchControls::GetAxisRaw(std::string_view axis) const {
    float v = input_.GetAxisRaw(axis) + (input_.focusHeld() ? 0.0f : touchAxis(axis));
    return isLookAxis(axis) ? v : Mathf::Clamp(v, -1.0f, 1.0f);
}

}  // namespace bm
