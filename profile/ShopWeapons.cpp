/*
 * Takes both the shop list and the name lookup from the built-in weapon roster.
 */
#include "profile/ShopWeapons.h"

namespace bm {

const std::vector<ShopWeapon>& ShopWeapons::all() { return WeaponRoster::builtIn().shop; }

int ShopWeapons::indexOf(const std::string& name) { return WeaponRoster::builtIn().shopIndex(name); }

}  // namespace bm
