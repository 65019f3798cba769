#pragma once
// The weapons of the weapon workshop with their prices in weapon tools and unlock keys, from the
// game's weapon roster (WeaponRoster); the index orders the shop's arrays.
#include <string>
#include <vector>

#include "profile/WeaponRoster.h"

namespace bm {

struct ShopWeapons {
    static const std::vector<ShopWeapon>& all();
    // The shop index of a weapon name, or -1.
    static int indexOf(const std::string& name);
};

}  // namespace bm
