/*
 * Keeps a table with one slot per key code, saying which physical key answers for it, and the list
 * of actions whose slot may change. A new or reset table maps each key to itself, and bind()
 * writes only to slots of listed actions, so other keys stay themselves. Because bind() swaps keys
 * instead of copying them, no two actions end up on one key. key() is the lookup that queries go
 * through.
 */
#include "platform/input/KeyBindings.h"

#include <algorithm>
#include <cctype>

namespace bm {
namespace {

// Each default key may appear in one row only: it is the action's identity and its slot in keys_,
// so two rows with the same key would share one binding.
constexpr KeyAction kActions[] = {
    {"Forward", "KeyForward", KeyCode::W},
    {"Back", "KeyBack", KeyCode::S},
    {"Left", "KeyLeft", KeyCode::A},
    {"Right", "KeyRight", KeyCode::D},
    {"Run", "KeyRun", KeyCode::LeftShift},
    {"Jump", "KeyJump", KeyCode::Space},
    {"Crouch", "KeyCrouch", KeyCode::C},
    {"Prone", "KeyProne", KeyCode::LeftControl},
    {"Slow Mo", "KeySlowMotion", KeyCode::Q},
    {"Fire", "KeyFire", KeyCode::G},
    {"Aim", "KeyAim", KeyCode::Z},
    {"Reload", "KeyReload", KeyCode::R},
    {"Next gun", "KeyNextWeapon", KeyCode::Alpha2},
    {"Last gun", "KeyPreviousWeapon", KeyCode::Alpha1},
    {"Use", "KeyUse", KeyCode::F},
    {"Chat", "KeyChat", KeyCode::T},
    {"Pause", "KeyRoomMenu", KeyCode::Tab},
    {"Full screen", "KeyFullScreen", KeyCode::P},
};

int index(KeyCode k) { return static_cast<int>(k); }

}  // namespace

std::span<const KeyAction> keyActions() { return kActions; }

bool isKeyAction(KeyCode defaultKey) {
    return std::any_of(std::begin(kActions), std::end(kActions),
                       [defaultKey](const KeyAction& a) { return a.defaultKey == defaultKey; });
}

bool bindableKey(KeyCode key) {
    const int i = index(key);
    // None is 0 and Count is one past the last key, so both ends are refused before the switch.
    // The default case then lets Mouse2 to Mouse4 through.
    if (i <= 0 || i >= kKeyCodeCount) return false;
    switch (key) {
        case KeyCode::Escape:
        case KeyCode::Return:
        case KeyCode::KeypadEnter:
        case KeyCode::Backspace:
        case KeyCode::Menu:
        case KeyCode::UpArrow:
        case KeyCode::DownArrow:
        case KeyCode::LeftArrow:
        case KeyCode::RightArrow:
        case KeyCode::Mouse0:
        case KeyCode::Mouse1: return false;
        default: return true;
    }
}

std::string keyLabel(KeyCode key) {
    const std::string name(keyCodeName(key));
    // Cuts the five letters of "Alpha", so "Alpha1" becomes "1".
    if (key >= KeyCode::Alpha0 && key <= KeyCode::Alpha9) return name.substr(5);
    switch (key) {
        case KeyCode::LeftShift: return "Shift";
        case KeyCode::LeftControl: return "Ctrl";
        case KeyCode::LeftAlt: return "Alt";
        case KeyCode::RightShift: return "R Shift";
        case KeyCode::RightControl: return "R Ctrl";
        case KeyCode::RightAlt: return "R Alt";
        default: break;
    }
    if (key >= KeyCode::Mouse0 && key <= KeyCode::Mouse4)
        return "Mouse " + std::to_string(index(key) - index(KeyCode::Mouse0) + 1);
    // "LeftShift" -> "Left Shift", "Keypad5" -> "Keypad 5".
    std::string out;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        const unsigned char before = i > 0 ? static_cast<unsigned char>(name[i - 1]) : 0;
        // "PageUp" gets a space before U. "F12" stays whole, since 1 follows a capital and 2
        // follows a digit.
        if (i > 0 && (std::isupper(c) || (std::isdigit(c) && !std::isdigit(before))) && !std::isupper(before) &&
            name[0] != 'F')
            out += ' ';
        out += name[i];
    }
    return out;
}

KeyBindings::KeyBindings() { reset(); }

void KeyBindings::reset() {
    for (int i = 0; i < kKeyCodeCount; ++i) keys_[i] = static_cast<KeyCode>(i);
}

bool KeyBindings::isDefault() const { return *this == KeyBindings(); }

KeyCode KeyBindings::key(KeyCode action) const {
    const int i = index(action);
    // None and out-of-range codes come back unchanged, so they never index the array.
    return i > 0 && i < kKeyCodeCount ? keys_[i] : action;
}

bool KeyBindings::bind(KeyCode action, KeyCode key) {
    if (!isKeyAction(action) || !bindableKey(key)) return false;
    KeyCode& mine = keys_[index(action)];
    if (mine == key) return true;
    // The action that had the key, if any, takes this one's old key.
    for (const KeyAction& other : kActions) {
        // Runs before `mine` is overwritten, because it hands over the old key. Binding Fire (G)
        // to R from the defaults first gives Reload's slot G, then Fire's slot R.
        KeyCode& theirs = keys_[index(other.defaultKey)];
        if (other.defaultKey != action && theirs == key) theirs = mine;
    }
    mine = key;
    return true;
}

}  // namespace bm
