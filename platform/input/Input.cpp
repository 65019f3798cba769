/*
 * Queues device input and scripted input as events and applies them in order once per frame. The
 * press, tap, click and axis helpers go through the same queue as the push functions, so none of
 * them changes key or axis state at once. beginFrame clears the per-frame state, replays the
 * queue, then rebuilds the touch list and moves the smoothed axes. The uiKey queries read the key
 * arrays directly, while the GetKey family first applies the bindings and then the gameSees
 * filter.
 */
#include "platform/input/Input.h"

#include <algorithm>
#include <cmath>

#include "platform/input/Utf8.h"
#include "platform/math/Mathf.h"

namespace bm {
namespace {

bool validKey(KeyCode key) {
    int i = static_cast<int>(key);
    return i > 0 && i < kKeyCodeCount;
}

}  // namespace

Input::Input() : touch_(*this) {
    smoothed_.push_back({"Horizontal", {KeyCode::D, KeyCode::RightArrow}, {KeyCode::A, KeyCode::LeftArrow}, 0.0f});
    smoothed_.push_back({"Vertical", {KeyCode::W, KeyCode::UpArrow}, {KeyCode::S, KeyCode::DownArrow}, 0.0f});
}

// ---- device path ----

void Input::pushKeyEvent(KeyCode key, bool down) {
    if (!validKey(key)) return;
    Event e{EventType::Key};
    e.key = key;
    e.down = down;
    queue_.push_back(std::move(e));
}

// The delta is measured from the last queued position, not from mouse_, so several moves in one
// frame add up: from 0 to 10 and then to 30 gives 10 + 20 = 30.
void Input::pushMouseMove(Vector2 guiPosition) { pushMouseMove(guiPosition, guiPosition - queuedMouse_); }

void Input::pushMouseMove(Vector2 guiPosition, Vector2 guiDelta) {
    Event e{EventType::MouseMove};
    e.position = guiPosition;
    e.delta = guiDelta;
    queuedMouse_ = guiPosition;
    queue_.push_back(std::move(e));
}

void Input::pushMouseButton(int button, bool down) {
    // A button without a key is dropped here because applyKey indexes its arrays without checking.
    if (mouseButtonKey(button) == KeyCode::None) return;
    Event e{EventType::MouseButton};
    e.button = button;
    e.down = down;
    queue_.push_back(std::move(e));
}

void Input::pushMouseWheel(Vector2 delta) {
    Event e{EventType::Wheel};
    e.delta = delta;
    queue_.push_back(std::move(e));
}

void Input::pushText(std::string_view utf8) {
    if (utf8.empty()) return;
    Event e{EventType::Text};
    e.text = std::string(utf8);
    queue_.push_back(std::move(e));
}

void Input::pushTouch(TouchPhase phase, int fingerId, Vector2 guiPosition) {
    Event e{EventType::Touch};
    e.phase = phase;
    e.button = fingerId;
    e.position = guiPosition;
    queue_.push_back(std::move(e));
}

void Input::pushScreenSize(int width, int height) {
    Event e{EventType::Screen};
    // The width travels in the event's button field and the height in its value; apply unpacks
    // them the same way.
    e.button = std::max(width, 0);
    e.value = static_cast<float>(std::max(height, 0));
    queue_.push_back(std::move(e));
}

// ---- injection ----

void Input::press(KeyCode key) { pushKeyEvent(key, true); }
void Input::release(KeyCode key) { pushKeyEvent(key, false); }
// Both edges land in one frame: for a key that was up, down_ and up_ are both set and held_ ends
// false.
void Input::tap(KeyCode key) {
    pushKeyEvent(key, true);
    pushKeyEvent(key, false);
}

bool Input::press(std::string_view keyName) {
    auto key = keyCodeFromName(keyName);
    if (key) press(*key);
    return key.has_value();
}
bool Input::release(std::string_view keyName) {
    auto key = keyCodeFromName(keyName);
    if (key) release(*key);
    return key.has_value();
}
bool Input::tap(std::string_view keyName) {
    auto key = keyCodeFromName(keyName);
    if (key) tap(*key);
    return key.has_value();
}

void Input::setAxis(std::string_view axis, float value) {
    Event e{EventType::SetAxis};
    e.text = std::string(axis);
    e.value = value;
    queue_.push_back(std::move(e));
}

void Input::clearAxis(std::string_view axis) {
    Event e{EventType::ClearAxis};
    e.text = std::string(axis);
    queue_.push_back(std::move(e));
}

void Input::clearAxes() { queue_.push_back(Event{EventType::ClearAxes}); }

void Input::moveMouse(Vector2 guiPosition) { pushMouseMove(guiPosition); }
// Starts from the queued position, so repeated relative moves before a frame accumulate.
void Input::moveMouseBy(Vector2 guiDelta) { pushMouseMove(queuedMouse_ + guiDelta, guiDelta); }

void Input::click(Vector2 guiPosition, int button) {
    // The move must come first, since apply stamps each button event with the mouse position
    // reached so far.
    pushMouseMove(guiPosition);
    pushMouseButton(button, true);
    pushMouseButton(button, false);
}

// ---- frame ----

void Input::beginFrame(float deltaTime) {
    ++frame_;
    // Shifts the focus flag back one frame, so presses applied below are masked by the focus of
    // the previous frame.
    focusLastFrame_ = focusThisFrame_;
    focusThisFrame_ = false;
    // A mask outlives the release by one frame: it is lifted here, before new events, only for
    // keys already up.
    for (int i = 1; i < kKeyCodeCount; ++i)
        if (!held_[i]) masked_[i] = false;
    down_.fill(false);
    up_.fill(false);
    mouseDelta_ = Vector2::zero();
    wheel_ = Vector2::zero();
    text_.clear();
    keyEvents_.clear();
    mouseEvents_.clear();
    // Ended touches were reported last frame; stationary until they move again.
    for (auto it = touchPoints_.begin(); it != touchPoints_.end();) {
        if (it->second.phase == TouchPhase::Ended || it->second.phase == TouchPhase::Canceled) {
            it = touchPoints_.erase(it);
        } else {
            it->second.phase = TouchPhase::Stationary;
            it->second.deltaPosition = Vector2::zero();
            ++it;
        }
    }
    touch_.beginFrame();

    std::vector<Event> events;
    // Swapping empties the queue first, so an event pushed while these are applied waits for the
    // next frame and cannot disturb the loop.
    events.swap(queue_);
    for (const Event& e : events) apply(e);

    // Built after the events, so a touch that ended in this frame is still listed once with its
    // final phase.
    touchList_.clear();
    for (const auto& [id, t] : touchPoints_) touchList_.push_back(t);

    float dt = std::max(deltaTime, 0.0f);
    for (SmoothedAxis& axis : smoothed_) {
        float raw = rawKeyAxis(axis);
        // On a reversal the value restarts from 0: at 0.8 with only the opposite key held, it
        // moves from 0 towards -1 instead of first sliding back down.
        if (raw != 0.0f && axis.value != 0.0f && (raw > 0.0f) != (axis.value > 0.0f)) axis.value = 0.0f;
        // Gravity applies when no key or both directions are held. A rate of 3 with a dt of 0.1
        // moves the value by at most 0.3.
        float rate = raw == 0.0f ? settings.axisGravity : settings.axisSensitivity;
        axis.value = Mathf::MoveTowards(axis.value, raw, rate * dt);
    }
}

void Input::applyKey(KeyCode key, bool down) {
    int i = static_cast<int>(key);
    if (down) {
        // Only a change from up to down counts as a press, so a repeated down event neither sets
        // down_ again nor alters the mask chosen at the first press.
        if (!held_[i]) {
            down_[i] = true;
            masked_[i] = focusLastFrame_;
        }
        held_[i] = true;
    } else {
        if (held_[i]) up_[i] = true;
        held_[i] = false;
    }
}

void Input::apply(const Event& e) {
    switch (e.type) {
    case EventType::Key:
        // applyKey ignores repeats, but the code below does not: each repeated Backspace or Return
        // adds its character to text_ and keyEvents_ again.
        applyKey(e.key, e.down);
        {
            char32_t ch = 0;
            if (e.down && e.key == KeyCode::Return) ch = U'\n';
            if (e.down && e.key == KeyCode::KeypadEnter) ch = U'\n';
            if (e.down && e.key == KeyCode::Backspace) ch = U'\b';
            if (ch == U'\n') text_ += '\n';
            if (ch == U'\b') text_ += '\b';
            keyEvents_.push_back({e.key, e.down, ch});
        }
        break;
    case EventType::MouseMove:
        mouse_ = e.position;
        mouseDelta_ += e.delta;
        break;
    case EventType::MouseButton:
        applyKey(mouseButtonKey(e.button), e.down);
        mouseEvents_.push_back({e.button, e.down, mouse_});
        break;
    case EventType::Wheel:
        wheel_ += e.delta;
        break;
    case EventType::Text: {
        // The loop relies on decode moving i forward, also for the characters skipped below.
        std::size_t i = 0;
        while (i < e.text.size()) {
            char32_t cp = utf8::decode(e.text, i);
            // Control characters come only from their keys, so typed text cannot fake a Backspace.
            if (cp < 0x20 || cp == 0x7F || cp == 0xFFFD) continue;
            utf8::append(text_, cp);
            keyEvents_.push_back({KeyCode::None, true, cp});
        }
        break;
    }
    case EventType::Touch: {
        const int id = e.button;
        auto it = touchPoints_.find(id);
        // An end event for an unknown finger therefore gives touch_ two steps, Began and then
        // Ended, while the stored touch is left as Ended.
        if (e.phase == TouchPhase::Began || it == touchPoints_.end()) {
            // A move or end for a finger never seen beginning begins it here first.
            Touch t{id, e.position, Vector2::zero(), TouchPhase::Began};
            touchPoints_[id] = t;
            touch_.applyTouch(t);
            if (e.phase == TouchPhase::Began) break;
            it = touchPoints_.find(id);
        }
        Touch& t = it->second;
        // Adds up all moves of the frame; beginFrame resets the sum. The old position must be read
        // before the next line replaces it.
        t.deltaPosition += e.position - t.position;
        t.position = e.position;
        bool ending = e.phase == TouchPhase::Ended || e.phase == TouchPhase::Canceled;
        if (ending) t.phase = e.phase;
        else if (t.phase != TouchPhase::Began) t.phase = TouchPhase::Moved;
        // The stored touch stays Began for the whole frame even if it moves, so the start is not
        // lost, but touch_ is told of each move as Moved.
        Touch applied = t;
        applied.phase = ending ? e.phase : TouchPhase::Moved;
        touch_.applyTouch(applied);
        break;
    }
    case EventType::SetAxis:
        overrides_[e.text] = e.value;
        break;
    case EventType::ClearAxis: {
        auto it = overrides_.find(e.text);
        if (it != overrides_.end()) overrides_.erase(it);
        break;
    }
    case EventType::ClearAxes:
        overrides_.clear();
        break;
    case EventType::Screen:
        screenWidth_ = e.button;
        screenHeight_ = static_cast<int>(e.value);
        break;
    }
}

// ---- queries ----

bool Input::uiKey(KeyCode key) const {
    if (!validKey(key)) return false;
    int i = static_cast<int>(key);
    // down_ is included so that a key pressed and released within one frame still reads as held
    // for that frame.
    return held_[i] || down_[i];
}
bool Input::uiKeyDown(KeyCode key) const { return validKey(key) && down_[static_cast<int>(key)]; }
bool Input::uiKeyUp(KeyCode key) const { return validKey(key) && up_[static_cast<int>(key)]; }

bool Input::GetKey(KeyCode key) const {
    // The filter is given the bound key, not the requested one, because masks are recorded under
    // the key that was actually pressed.
    const KeyCode bound = bindings_.key(key);
    return uiKey(bound) && gameSees(static_cast<int>(bound));
}
bool Input::GetKeyDown(KeyCode key) const {
    const KeyCode bound = bindings_.key(key);
    return uiKeyDown(bound) && gameSees(static_cast<int>(bound));
}
bool Input::GetKeyUp(KeyCode key) const {
    const KeyCode bound = bindings_.key(key);
    return uiKeyUp(bound) && gameSees(static_cast<int>(bound));
}

bool Input::GetKey(std::string_view keyName) const {
    auto key = keyCodeFromName(keyName);
    return key && GetKey(*key);
}
bool Input::GetKeyDown(std::string_view keyName) const {
    auto key = keyCodeFromName(keyName);
    return key && GetKeyDown(*key);
}
bool Input::GetKeyUp(std::string_view keyName) const {
    auto key = keyCodeFromName(keyName);
    return key && GetKeyUp(*key);
}

bool Input::anyKey() const {
    // Mouse buttons count as well, since they share these arrays. Bindings play no part here.
    for (int i = 1; i < kKeyCodeCount; ++i)
        if ((held_[i] || down_[i]) && gameSees(i)) return true;
    return false;
}

bool Input::anyKeyDown() const {
    for (int i = 1; i < kKeyCodeCount; ++i)
        if (down_[i] && gameSees(i)) return true;
    return false;
}

Vector2 Input::mousePosition() const {
    // Flips to y up from the bottom edge: GUI y 100 on a screen 1080 high becomes 980.
    return {mouse_.x, static_cast<float>(screenHeight_) - mouse_.y};
}

Vector2 Input::mouseDelta() const { return {mouseDelta_.x, -mouseDelta_.y}; }

float Input::rawKeyAxis(const SmoothedAxis& axis) const {
    // Going through GetKey makes the axes follow rebinding and the focus filter. Opposite keys
    // held together cancel to 0.
    bool pos = GetKey(axis.positive[0]) || GetKey(axis.positive[1]);
    bool neg = GetKey(axis.negative[0]) || GetKey(axis.negative[1]);
    return (pos ? 1.0f : 0.0f) - (neg ? 1.0f : 0.0f);
}

const Input::SmoothedAxis* Input::findSmoothed(std::string_view name) const {
    for (const SmoothedAxis& a : smoothed_)
        if (a.name == name) return &a;
    return nullptr;
}

const float* Input::findOverride(std::string_view name) const {
    auto it = overrides_.find(name);
    return it == overrides_.end() ? nullptr : &it->second;
}

float Input::GetAxis(std::string_view axis) const {
    // Focus is tested before the overrides, so even an axis set from code reads 0 while focus is
    // held.
    if (focusHeld()) return 0.0f;
    if (const float* v = findOverride(axis)) return *v;
    if (const SmoothedAxis* a = findSmoothed(axis)) return a->value;
    return GetAxisRaw(axis);
}

float Input::GetAxisRaw(std::string_view axis) const {
    if (focusHeld()) return 0.0f;
    if (const float* v = findOverride(axis)) return *v;
    // Skips the smoothing, so key axes jump straight to -1, 0 or 1.
    if (const SmoothedAxis* a = findSmoothed(axis)) return rawKeyAxis(*a);
    if (axis == "Mouse X") return mouseDelta_.x * settings.mouseSensitivity;
    // The stored delta is y down, so it is negated to make upward motion positive: a delta of -5
    // gives 5 times the sensitivity, or -5 times with invertY.
    if (axis == "Mouse Y") return (settings.invertY ? mouseDelta_.y : -mouseDelta_.y) * settings.mouseSensitivity;
    if (axis == "Mouse ScrollWheel") return wheel_.y * 0.1f;
    return 0.0f;
}

}  // namespace bm
