#pragma once
// Which item name sets which worn-skin key to which skin number, and the skinnable weapons: the
// game's weapon roster (WeaponRoster, content/data/roster.json). Item names are compared exactly
// (a space on each side of the "|"); an item whose name is in no row can be kept and sold but not
// equipped.
#include <string>
#include <vector>

#include "profile/WeaponRoster.h"

namespace bm {

struct SkinTable {
    // The rows in the order in which equip and sell test them.
    static const std::vector<SkinRow>& rows();
    // The skinnable weapons in the roster's order (the skin applier's and the texture lists').
    static const std::vector<SkinnableWeapon>& weapons();
    // The keys of the weapons whose skins the timed rewards lend.
    static const std::vector<std::string>& timedRewardKeys();
};

}  // namespace bm
