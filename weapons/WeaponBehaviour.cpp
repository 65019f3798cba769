/*
 * Hands out the shared behaviour for a weapon kind and gives writable access to a weapon's clip
 * record.
 */
#include "weapons/WeaponBehaviour.h"

#include "weapons/GrenadeLauncherBehaviour.h"
#include "weapons/KnifeBehaviour.h"
#include "weapons/MachineGunBehaviour.h"
#include "weapons/ShotgunBehaviour.h"

namespace bm {

const WeaponBehaviour& WeaponBehaviour::of(WeaponKind kind) {
    // Function statics are built on the first call and last until the program ends, so the
    // returned references stay valid.
    static const MachineGunBehaviour machineGun;
    static const ShotgunBehaviour shotgun;
    static const GrenadeLauncherBehaviour grenadeLauncher;
    static const KnifeBehaviour knife;
    switch (kind) {
        case WeaponKind::SHOTGUN: return shotgun;
        case WeaponKind::GRENADE_LAUNCHER: return grenadeLauncher;
        case WeaponKind::KNIFE: return knife;
        case WeaponKind::MACHINE_GUN: break;
    }
    return machineGun;
}

Magazine* WeaponBehaviour::magazine(WeaponScript& w) const {
    // The records belong to the weapon; only the const lookup is written per kind.
    return const_cast<Magazine*>(magazine(static_cast<const WeaponScript&>(w)));
}

}  // namespace bm
