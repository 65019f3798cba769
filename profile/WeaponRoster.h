#pragma once
// The weapon roster as data (content/data/roster.json), keyed by weapon name: the weapons a player
// starts with in slot order, the skinnable weapons with the keys that store their worn skins, the
// case items that are skins, the weapons whose skins the timed rewards lend, and the weapon
// workshop's entries with their prices and unlock keys. Adding a skinnable weapon of an existing
// kind is an edit of this file and of weapons.json and cases.json.
//
// Form: {"starting": ["M4V1", ...],
//        "skinnable": [{"weapon": "AK47", "key": "AK47", "renderer": "AK47"}, ...],
//        "skins": [{"item": "AK47 | Lion", "weapon": "AK47", "skin": 4}, ...],
//        "timedRewardSkins": ["AK47", ...],
//        "shop": [{"weapon": "AWP", "price": 5000, "unlockKey": "AWPUnlock", "description": "..."}, ...]}
// A malformed roster (a name twice, a skin of a weapon that is not skinnable, a skin number below
// 1, a negative price, an empty key) is refused as a whole with the reason.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bm {

struct SkinRow {
    std::string itemName;  // "AK47 | Lion"
    std::string key;       // worn-skin key, "AK47"
    int skin = 0;          // skin number stored under the key
};

struct SkinnableWeapon {
    std::string weapon;       // "DEAGLE"
    std::string key;          // "Deagle"
    std::string renderer;     // the skin applier's model renderer (and the model object's name), "Deagle"
};

struct ShopWeapon {
    std::string name;         // also the name of the weapon's scene object
    int price = 0;            // weapon tools
    std::string unlockKey;    // "AWPUnlock"
    std::string description;  // the workshop's line about it
};

struct WeaponRoster {
    std::vector<std::string> starting;
    std::vector<SkinnableWeapon> skinnable;
    std::vector<SkinRow> skins;                // in the order in which equip and sell test them
    std::vector<std::string> timedRewardKeys;  // worn-skin keys
    std::vector<ShopWeapon> shop;

    // The roster of a data file, or nothing (with the reason in `error`).
    static std::optional<WeaponRoster> parse(std::string_view json, std::string* error = nullptr);
    // The game's roster (content/data/roster.json, compiled in). Immutable once read.
    static const WeaponRoster& builtIn();
    static std::string_view builtInJson();

    // Positions by weapon name, or -1.
    int skinnableIndex(const std::string& weapon) const;
    int shopIndex(const std::string& weapon) const;
};

}  // namespace bm
