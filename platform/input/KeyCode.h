#pragma once
// Key codes with the names game engines use, plus the text names their string queries accept
// ("r", "space", "left shift", "mouse 0"). Mouse buttons are keys too, so bindings can mix both.
#include <optional>
#include <string_view>

namespace bm {

enum class KeyCode : int {
    None = 0,
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Alpha0, Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
    Keypad0, Keypad1, Keypad2, Keypad3, Keypad4, Keypad5, Keypad6, Keypad7, Keypad8, Keypad9,
    KeypadEnter, KeypadPlus, KeypadMinus,
    Space, Return, Escape, Tab, Backspace, Delete, Insert, Home, End, PageUp, PageDown,
    LeftShift, RightShift, LeftControl, RightControl, LeftAlt, RightAlt,
    UpArrow, DownArrow, LeftArrow, RightArrow,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    Minus, Equals, Comma, Period, Slash, Semicolon, Quote, LeftBracket, RightBracket, Backslash,
    BackQuote, CapsLock,
    // The Android "menu" key; the lobby leaves on it like on Escape.
    Menu,
    Mouse0, Mouse1, Mouse2, Mouse3, Mouse4,
    Count
};

inline constexpr int kKeyCodeCount = static_cast<int>(KeyCode::Count);
inline constexpr int kMouseButtonCount = 5;

// Mouse button 0..4 as a key; None for any other button.
KeyCode mouseButtonKey(int button);

// Accepts the engine's text names ("a", "1", "space", "left shift", "up", "f1", "mouse 0") and the
// enumerator names ("LeftShift", "Alpha1"), case-insensitively. Unknown names give nullopt.
std::optional<KeyCode> keyCodeFromName(std::string_view name);

// The enumerator name ("LeftShift"); "None" for out-of-range values.
std::string_view keyCodeName(KeyCode key);

}  // namespace bm
