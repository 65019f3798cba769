#pragma once
// The three weapons of the weapon workshop with their prices in weapon tools and unlock keys;
// the index orders the shop's arrays. Data in ShopWeapons.cpp.
#include <array>
#include <string>

namespace bm {

struct ShopWeapon {
    std::string name;       // also the name of the weapon's scene object
    int price = 0;          // weapon tools
    std::string unlockKey;  // "AWPUnlock"
};

struct ShopWeapons {
    static const std::array<ShopWeapon, 3>& all();
    // The shop index of a weapon name, or -1.
    static int indexOf(const std::string& name);
};

}  // namespace bm
