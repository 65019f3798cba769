#pragma once
// The kind of a first-person weapon; the values travel with saved scenes and fire events. What
// each kind does is its WeaponBehaviour.
#include <cstdint>
#include <optional>
#include <utility>
#include <string_view>

namespace bm {

enum class WeaponKind : std::int32_t {
    MACHINE_GUN = 0,
    GRENADE_LAUNCHER = 1,
    SHOTGUN = 2,
    KNIFE = 3,
};

// The kinds' names as the data files spell them ("MACHINE_GUN", ...).
inline constexpr std::pair<WeaponKind, std::string_view> kWeaponKindNames[] = {
    {WeaponKind::MACHINE_GUN, "MACHINE_GUN"},
    {WeaponKind::GRENADE_LAUNCHER, "GRENADE_LAUNCHER"},
    {WeaponKind::SHOTGUN, "SHOTGUN"},
    {WeaponKind::KNIFE, "KNIFE"},
};

inline std::string_view weaponKindName(WeaponKind kind) {
    for (const auto& [k, name] : kWeaponKindNames)
        if (k == kind) return name;
    return kWeaponKindNames[0].second;
}

inline std::optional<WeaponKind> weaponKindNamed(std::string_view name) {
    for (const auto& [k, n] : kWeaponKindNames)
        if (n == name) return k;
    return std::nullopt;
}

}  // namespace bm
