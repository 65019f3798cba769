/*
 * Translates between key codes and their names. One table, built on the first lookup and shared
 * from then on, holds the enumerator name of each code and a list of lower-case text names. Name
 * lookups search the text names first and the enumerator names second, while the way back is a
 * plain array index. The table is filled partly by loops that count upwards from the first code of
 * a run, so the order of the enumerators in KeyCode matters here.
 */
#include "platform/input/KeyCode.h"

#include <array>
#include <cctype>
#include <string>
#include <utility>
#include <vector>

namespace bm {
namespace {

// enumNames is indexed by the key code itself. textNames is a flat list searched from front to
// back, which lets a key have several entries, such as "escape" and "esc".
struct KeyNames {
    std::array<std::string, kKeyCodeCount> enumNames;
    // Engine text names; several may map to one key.
    std::vector<std::pair<std::string, KeyCode>> textNames;
};

std::string lower(std::string_view s) {
    std::string out(s);
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // a plain char can hold for non-ASCII bytes.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Built with += because g++ 12 at -O3 warns falsely (-Wrestrict) about "literal" + std::string.
std::string join(const char* prefix, const std::string& rest) {
    std::string out(prefix);
    out += rest;
    return out;
}

KeyNames buildNames() {
    KeyNames n;
    auto set = [&](KeyCode k, std::string enumName, std::initializer_list<const char*> texts) {
        n.enumNames[static_cast<int>(k)] = std::move(enumName);
        for (const char* t : texts) n.textNames.emplace_back(t, k);
    };
    set(KeyCode::None, "None", {"none"});
    // Letter and code advance together, so A to Z must stay consecutive in the enum: i = 6 gives
    // "G" and KeyCode::A + 6, which is KeyCode::G.
    for (int i = 0; i < 26; ++i) {
        std::string letter(1, static_cast<char>('A' + i));
        KeyCode k = static_cast<KeyCode>(static_cast<int>(KeyCode::A) + i);
        n.enumNames[static_cast<int>(k)] = letter;
        n.textNames.emplace_back(lower(letter), k);
    }
    // Both digit rows must run from 0 to 9 without gaps. The plain text "5" means the top-row key,
    // and the keypad key is "[5]".
    for (int i = 0; i < 10; ++i) {
        std::string digit(1, static_cast<char>('0' + i));
        KeyCode alpha = static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha0) + i);
        KeyCode pad = static_cast<KeyCode>(static_cast<int>(KeyCode::Keypad0) + i);
        n.enumNames[static_cast<int>(alpha)] = join("Alpha", digit);
        n.enumNames[static_cast<int>(pad)] = join("Keypad", digit);
        n.textNames.emplace_back(digit, alpha);
        n.textNames.emplace_back(join("[", digit) + "]", pad);
    }
    set(KeyCode::KeypadEnter, "KeypadEnter", {"enter"});
    set(KeyCode::KeypadPlus, "KeypadPlus", {"[+]"});
    set(KeyCode::KeypadMinus, "KeypadMinus", {"[-]"});
    set(KeyCode::Space, "Space", {"space"});
    set(KeyCode::Return, "Return", {"return"});
    set(KeyCode::Escape, "Escape", {"escape", "esc"});
    set(KeyCode::Tab, "Tab", {"tab"});
    set(KeyCode::Backspace, "Backspace", {"backspace"});
    set(KeyCode::Delete, "Delete", {"delete"});
    set(KeyCode::Insert, "Insert", {"insert"});
    set(KeyCode::Home, "Home", {"home"});
    set(KeyCode::End, "End", {"end"});
    set(KeyCode::PageUp, "PageUp", {"page up"});
    set(KeyCode::PageDown, "PageDown", {"page down"});
    set(KeyCode::LeftShift, "LeftShift", {"left shift"});
    set(KeyCode::RightShift, "RightShift", {"right shift"});
    set(KeyCode::LeftControl, "LeftControl", {"left ctrl"});
    set(KeyCode::RightControl, "RightControl", {"right ctrl"});
    set(KeyCode::LeftAlt, "LeftAlt", {"left alt"});
    set(KeyCode::RightAlt, "RightAlt", {"right alt"});
    set(KeyCode::UpArrow, "UpArrow", {"up"});
    set(KeyCode::DownArrow, "DownArrow", {"down"});
    set(KeyCode::LeftArrow, "LeftArrow", {"left"});
    set(KeyCode::RightArrow, "RightArrow", {"right"});
    // The names count from 1 and the offset from 0, so i = 11 gives "F12".
    for (int i = 0; i < 12; ++i) {
        KeyCode k = static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + i);
        std::string name = join("F", std::to_string(i + 1));
        n.enumNames[static_cast<int>(k)] = name;
        n.textNames.emplace_back(lower(name), k);
    }
    set(KeyCode::Minus, "Minus", {"-"});
    set(KeyCode::Equals, "Equals", {"="});
    set(KeyCode::Comma, "Comma", {","});
    set(KeyCode::Period, "Period", {"."});
    set(KeyCode::Slash, "Slash", {"/"});
    set(KeyCode::Semicolon, "Semicolon", {";"});
    set(KeyCode::Quote, "Quote", {"'"});
    set(KeyCode::LeftBracket, "LeftBracket", {"["});
    set(KeyCode::RightBracket, "RightBracket", {"]"});
    set(KeyCode::Backslash, "Backslash", {"\\"});
    set(KeyCode::BackQuote, "BackQuote", {"`"});
    set(KeyCode::CapsLock, "CapsLock", {"caps lock"});
    set(KeyCode::Menu, "Menu", {"menu"});
    // The enum must have as many consecutive mouse codes as kMouseButtonCount. Mouse4 is the last
    // code before Count, so a sixth pass would write past the end of enumNames.
    for (int i = 0; i < kMouseButtonCount; ++i) {
        KeyCode k = static_cast<KeyCode>(static_cast<int>(KeyCode::Mouse0) + i);
        n.enumNames[static_cast<int>(k)] = join("Mouse", std::to_string(i));
        n.textNames.emplace_back(join("mouse ", std::to_string(i)), k);
    }
    return n;
}

const KeyNames& names() {
    // A function-local static is initialised once, even when threads race to the first call, and
    // is ready for callers that run during static initialisation.
    static const KeyNames table = buildNames();  // immutable after first use
    return table;
}

}  // namespace

KeyCode mouseButtonKey(int button) {
    if (button < 0 || button >= kMouseButtonCount) return KeyCode::None;
    return static_cast<KeyCode>(static_cast<int>(KeyCode::Mouse0) + button);
}

std::optional<KeyCode> keyCodeFromName(std::string_view name) {
    const KeyNames& n = names();
    std::string key = lower(name);
    // The text names are stored in lower case, so they compare directly. "enter" finds the keypad
    // key here and "return" the main one. "none" finds KeyCode::None, which is not nullopt, so
    // callers that need a real key check for both.
    for (const auto& [text, code] : n.textNames)
        if (text == key) return code;
    // Reached by names such as "LeftShift" that are no text name. Each candidate is lowered into a
    // new string, so an unknown name costs a pass over both lists.
    for (int i = 0; i < kKeyCodeCount; ++i)
        if (!n.enumNames[i].empty() && lower(n.enumNames[i]) == key) return static_cast<KeyCode>(i);
    return std::nullopt;
}

std::string_view keyCodeName(KeyCode key) {
    int i = static_cast<int>(key);
    if (i < 0 || i >= kKeyCodeCount) return "None";
    // The view points into the static table, so it stays valid after the call and the caller need
    // not copy it.
    return names().enumNames[i];
}

}  // namespace bm
