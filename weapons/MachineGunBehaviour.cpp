/*
 * Fires clip-fed weapons one round at a time. A single-fire press reaches the inherited pull from
 * trigger, automatic fire reaches it from the inherited frameStep, and both end in shot. That
 * spawns the bullet, takes a round from the clip, starts the flash routine and lets afterShot look
 * after the reload.
 */
#include "weapons/MachineGunBehaviour.h"

#include "platform/core/App.h"
#include "platform/math/Quaternion.h"
#include "weapons/WeaponScript.h"
#include "weapons/WeaponSpawn.h"

namespace bm {

namespace {
constexpr double kFlashTime = 0.04;
constexpr double kKickTime = 0.05;
}  // namespace

const Magazine* MachineGunBehaviour::magazine(const WeaponScript& w) const { return &w.machineGun; }

bool MachineGunBehaviour::automatic(const WeaponScript& w) const { return !w.singleFire; }

void MachineGunBehaviour::arm(WeaponScript& w) const {
    MagazineBehaviour::arm(w);
    if (w.machineGun.muzzleFlash) w.machineGun.muzzleFlash->SetActive(false);
}

// Runs on frames without held fire, so it can hide the flash before its 0.04 s are up, and it also
// clears one whose routine was cut off. The point light is left to the routine.
void MachineGunBehaviour::idle(WeaponScript& w) const {
    if (w.machineGun.muzzleFlash) w.machineGun.muzzleFlash->SetActive(false);
}

void MachineGunBehaviour::trigger(WeaponScript& w, bool single, bool pressed, bool) const {
    if (single && pressed) pull(w);
    else w.setCanRun();
}

void MachineGunBehaviour::shot(WeaponScript& w) const {
    MachineGun& gun = w.machineGun;
    App& app = w.app();
    if (w.firePoint) {
        Transform& fp = w.firePoint->transform();
        // The fire point turns to the view centre only for the spawn and gets its old rotation
        // back afterwards.
        const Quaternion remembered = fp.rotation();
        fp.LookAt(w.GetCenterOfScreen());
        if (GameObject* b = spawnTemplate(app, gun.bullet, fp.position(), fp.rotation())) w.armShot(*b);
        fp.setRotation(remembered);
    }
    w.markShot();
    gun.bulletsLeft -= 1;
    w.playSound(gun.fireSound);
    w.StartCoroutine(muzzleFlash(w));
    w.viewModelFire();
    const float s = w.CameraRecoil.shakeAmount;
    w.kickCamera(0, -s, -s, s, kKickTime);
    w.relayShot();
    // Comes after the round is taken, so the reload check starts from the reduced count.
    afterShot(w);
}

Routine MachineGunBehaviour::muzzleFlash(WeaponScript& w) const {
    MachineGun& gun = w.machineGun;
    if (gun.muzzleFlash) {
        const int angle = w.app().random().RangeInt(0, 358);
        gun.muzzleFlash->transform().localRotation = Quaternion::AngleAxis(static_cast<float>(angle), Vector3(-1, 0, 0));
        gun.muzzleFlash->SetActive(true);
    }
    if (gun.pointLight) gun.pointLight->setEnabled(true);
    co_await seconds(kFlashTime);
    // Both references are tested again because the objects may have gone during the wait.
    if (gun.muzzleFlash) gun.muzzleFlash->SetActive(false);
    if (gun.pointLight) gun.pointLight->setEnabled(false);
}

RemoteShotLook MachineGunBehaviour::remoteLook(const WeaponScript& w) const {
    return {.bullet = w.machineGun.bullet, .projectile = {}, .fireSound = w.machineGun.fireSound};
}

void MachineGunBehaviour::describeShot(const WeaponScript& w, ShotReceiver& to) const { to.machineGunShot(w.errorAngle); }

}  // namespace bm
