#pragma once
// The player's key bindings. Every action the player can move to another key is named by its
// default key, which is also the key the game's code asks Input about: "fire" is G, so a player
// who binds fire to K makes Input answer the questions about G from K. Game code therefore never
// changes with the bindings, and every query (held, down, up, the movement axes) follows them.
//
// Each key drives at most one action: binding an action to a key that another action has gives
// that other action the first one's old key (a swap). The keys the menus and the text fields use
// (Escape, Return, Backspace), the arrow keys (movement's second keys) and the two mouse buttons
// that always fire and aim cannot be bound.
#include <array>
#include <span>
#include <string>
#include <string_view>

#include "platform/input/KeyCode.h"

namespace bm {

struct KeyAction {
    std::string_view label;     // what the options screen shows
    std::string_view storeKey;  // the profile's key for the bound key
    KeyCode defaultKey;
};

// The rebindable actions in the order the options screen lists them.
std::span<const KeyAction> keyActions();
bool isKeyAction(KeyCode defaultKey);
bool bindableKey(KeyCode key);
// A key's name for players, short enough for a button: "G", "Shift", "1", "Mouse 3", "Page Up".
std::string keyLabel(KeyCode key);

class KeyBindings {
public:
    KeyBindings();
    // The key that drives the action named by `key`; any other key is itself.
    KeyCode key(KeyCode action) const;
    // False (nothing changes) when `action` is not an action or `key` cannot be bound.
    bool bind(KeyCode action, KeyCode key);
    void reset();
    bool isDefault() const;
    bool operator==(const KeyBindings& other) const = default;

private:
    std::array<KeyCode, kKeyCodeCount> keys_{};
};

}  // namespace bm
