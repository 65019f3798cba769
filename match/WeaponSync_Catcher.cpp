/*
 * Reports a weapon's shot to the network controller on the root object, choosing the call by the
 * weapon's GunType. Start finds and keeps both components, and Fire reads the number that belongs
 * to the gun type straight from the weapon.
 */
#include "match/WeaponSync_Catcher.h"

#include "match/PlayerNetworkController.h"
#include "platform/core/App.h"
#include "platform/core/GameObject.h"
#include "weapons/WeaponScript.h"

namespace bm {

namespace {
constexpr const char* kNoWeapon = "WeaponScript should be attached to same gameObject";
}

// The copied references only hold until Start, which looks all three up again for the new object.
WeaponSync_Catcher::WeaponSync_Catcher(const WeaponSync_Catcher& other)
    : WeaponFireRelay(other), playerRoot(other.playerRoot), weapScript(other.weapScript), pnc(other.pnc) {}

void WeaponSync_Catcher::Start() {
    weapScript = GetComponent<WeaponScript>();
    playerRoot = &gameObject().root();
    pnc = playerRoot->GetComponent<PlayerNetworkController>();
    if (!weapScript) {
        app().log().error(kNoWeapon);
        return;
    }
    // Leaves a relay that the weapon already has in place.
    if (!weapScript->wsc) weapScript->wsc = this;
}

void WeaponSync_Catcher::Fire() {
    WeaponScript* w = weapScript.get();
    if (!w) {
        app().log().error(kNoWeapon);
        return;
    }
    PlayerNetworkController* sync = pnc.get();
    if (!sync) return;
    // Values are read at the moment of the shot, so errorAngle is the spread the weapon has right
    // then.
    switch (w->GunType) {
        case gunType::MACHINE_GUN: sync->syncMachineGun(w->errorAngle); break;
        case gunType::SHOTGUN: sync->syncShotGun(w->ShotGun.fractions); break;
        case gunType::GRENADE_LAUNCHER: sync->syncGrenadeLauncher(static_cast<float>(w->grenadeLauncher.initialSpeed)); break;
        case gunType::KNIFE: sync->syncKnife(); break;
    }
}

}  // namespace bm
