/*
 * Draws a button for each action and, after a click, waits for a key, binds it and saves. The
 * member waiting_ links the steps: a click in drawGUI sets it, and takeKey, run from later
 * repaints, clears it once a key arrives. Changes are made on freshly loaded DesktopSettings, and
 * saving applies them to the input bindings from which the buttons take their labels.
 */
#include "frontend/ControlsState.h"

#include "frontend/DesktopSettings.h"
#include "frontend/GUIHelper.h"
#include "frontend/MenuConstants.h"
#include "platform/core/App.h"
#include "platform/gui/Gui.h"
#include "platform/input/Input.h"
#include "platform/input/KeyBindings.h"

namespace bm {

namespace {

// An action is identified by its default key, whatever key it is bound to now; an unknown one
// gives an empty label.
std::string actionLabel(KeyCode action) {
    for (const KeyAction& a : keyActions())
        if (a.defaultKey == action) return std::string(a.label);
    return {};
}

}  // namespace

ControlsState::ControlsState() { on("drawGUI", &ControlsState::drawGUI); }

// Ends a pending wait, so that a page opened again does not bind the next key pressed.
void ControlsState::OnDisable() {
    waiting_ = KeyCode::None;
    message_.clear();
}

// The first key or mouse button that went down after the frame the wait began in.
void ControlsState::takeKey() {
    Input& in = app().input();
    // A wait begun in frame 100 takes nothing before frame 101, so input from the frame of the
    // click cannot be bound.
    if (in.frameCount() <= waitingSince_) return;
    KeyCode pressed = KeyCode::None;
    for (const KeyEvent& e : in.keyEvents())
        if (e.down && e.key != KeyCode::None) {
            pressed = e.key;
            break;
        }
    // Mouse buttons are looked at only when no key went down, and buttons 0 and 1 are passed over.
    if (pressed == KeyCode::None)
        for (const MouseButtonEvent& e : in.mouseButtonEvents())
            if (e.down && e.button >= 2) {
                pressed = mouseButtonKey(e.button);
                break;
            }
    if (pressed == KeyCode::None) return;
    // The action is copied first because the wait ends here whatever follows: cancel, refusal or
    // success.
    const KeyCode action = waiting_;
    waiting_ = KeyCode::None;
    if (pressed == KeyCode::Escape) {
        message_.clear();
        return;
    }
    // save writes every setting, so the others are loaded first to keep their stored values.
    DesktopSettings s = DesktopSettings::load(app());
    if (!s.keys.bind(action, pressed)) {
        message_ = keyLabel(pressed) + " cannot be bound";
        return;
    }
    s.save(app());
    message_ = actionLabel(action) + ": " + keyLabel(pressed);
}

void ControlsState::drawGUI() {
    App& a = app();
    // The two columns of key buttons (0.425 of the screen's width together) centred in the page's
    // box, which is 0.45 wide.
    const float columnsLeft = MenuConstants::OPTION_MENU_OFFSET + (0.45f - 0.425f) / 2;
    Gui& g = gui();
    const Vector2 page = GUIHelper::optionPage(a, transform().position(), offset, controlsSTR);
    const float left = page.x;
    const float top = page.y;
    if (waiting_ != KeyCode::None) {
        a.input().holdFocus();
        // The GUI can run several passes in a frame; taking the key on the repaint alone handles
        // it once.
        if (g.isRepaint()) takeKey();
    }

    const KeyBindings& keys = a.input().bindings();
    const auto actions = keyActions();
    // Rounds up, so 9 actions give 5 on the left and 4 on the right.
    const std::size_t perColumn = (actions.size() + 1) / 2;
    for (std::size_t i = 0; i < actions.size(); ++i) {
        const KeyAction& action = actions[i];
        // 0.215 is a button's width of 0.21 plus a gap of 0.005.
        const float x = i < perColumn ? 0.0f : 0.215f;
        const float y = top + 0.075f + 0.049f * static_cast<float>(i % perColumn);
        const std::string key = waiting_ == action.defaultKey ? "..." : keyLabel(keys.key(action.defaultKey));
        const Rect r = GUIHelper::screenRect(a, left + columnsLeft + x, y, 0.21f, 0.043f);
        if (g.Button(r, std::string(action.label) + ": " + key)) {
            // A click on another action during a wait moves the wait to that action.
            waiting_ = action.defaultKey;
            waitingSince_ = a.input().frameCount();
            message_ = "Press a key for " + std::string(action.label) + " (Esc cancels)";
        }
    }
    const float bottom = top + 0.075f + 0.049f * static_cast<float>(perColumn) + 0.005f;
    if (!message_.empty()) g.Label(GUIHelper::screenRect(a, left + columnsLeft, bottom, 0.425f, 0.045f), message_);
    if (g.Button(GUIHelper::screenRect(a, left + columnsLeft + 0.215f, bottom + 0.05f, 0.21f, 0.048f), "Reset keys")) {
        DesktopSettings s = DesktopSettings::load(a);
        s.keys.reset();
        s.save(a);
        waiting_ = KeyCode::None;
        message_ = "Default keys";
    }
}

}  // namespace bm
