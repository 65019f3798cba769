/*
 * Hands out three lists of the one built-in roster by reference, so callers share its storage
 * without copying.
 */
#include "profile/SkinTable.h"

namespace bm {

const std::vector<SkinRow>& SkinTable::rows() { return WeaponRoster::builtIn().skins; }

const std::vector<SkinnableWeapon>& SkinTable::weapons() { return WeaponRoster::builtIn().skinnable; }

const std::vector<std::string>& SkinTable::timedRewardKeys() { return WeaponRoster::builtIn().timedRewardKeys; }

}  // namespace bm
