/*
 * Fires several pellets for one round of the clip. trigger handles single-fire weapons and the
 * inherited frameStep the automatic ones; both go through pull to shot.
 */
#include "weapons/ShotgunBehaviour.h"

#include "platform/core/App.h"
#include "platform/math/Quaternion.h"
#include "weapons/WeaponScript.h"
#include "weapons/WeaponSpawn.h"

namespace bm {

const Magazine* ShotgunBehaviour::magazine(const WeaponScript& w) const { return &w.ShotGun; }

void ShotgunBehaviour::trigger(WeaponScript& w, bool single, bool, bool held) const {
    // Tests held, not pressed, so a key kept down asks again and the fire rate spaces the shots.
    if (single && held) pull(w);
}

void ShotgunBehaviour::shot(WeaponScript& w) const {
    shotGun& gun = w.ShotGun;
    if (w.firePoint) {
        Transform& fp = w.firePoint->transform();
        fp.LookAt(w.GetCenterOfScreen());
        // Remembered after LookAt, so the fire point loses the last pellet's scatter but stays
        // aimed at the view centre.
        const Quaternion remembered = fp.rotation();
        const float e = gun.errorAngle;
        for (int i = 0; i < gun.fractions; ++i) {
            const Vector3 p = w.app().random().insideUnitSphere();
            // Each angle lies within -e to e degrees: with e = 4 and p.x = 0.5, the pellet turns 2
            // degrees about x.
            fp.setRotation(Quaternion::Euler(p.x * e, p.y * e, p.z * e) * w.transform().rotation());
            if (GameObject* b = spawnTemplate(w.app(), gun.bullet, fp.position(), fp.rotation())) w.armShot(*b);
        }
        fp.setRotation(remembered);
    }
    w.markShot();
    w.playSound(gun.fireSound);
    gun.bulletsLeft -= 1;
    w.viewModelFire();
    w.relayShot();
    w.heavyKick();
    afterShot(w);
}

RemoteShotLook ShotgunBehaviour::remoteLook(const WeaponScript& w) const {
    return {.bullet = w.ShotGun.bullet, .projectile = {}, .fireSound = w.ShotGun.fireSound};
}

void ShotgunBehaviour::describeShot(const WeaponScript& w, ShotReceiver& to) const { to.shotgunShot(w.ShotGun.fractions); }

}  // namespace bm
