#include "weapons/KnifeBehaviour.h"

#include "platform/core/App.h"
#include "weapons/WeaponScript.h"
#include "weapons/WeaponSpawn.h"

namespace bm {

void KnifeBehaviour::trigger(WeaponScript& w, bool single, bool, bool held) const {
    if (single && held) w.StartCoroutine(stab(w));
}

void KnifeBehaviour::shootOnce(WeaponScript& w) const { w.StartCoroutine(stab(w)); }

Routine KnifeBehaviour::stab(WeaponScript& w) const {
    const Knife& knife = w.knife;
    if (!(w.app().time().time > w.lastShot + knife.fireRate)) co_return;
    // The swing closes the gate as well as the blow: a held key would otherwise start a stab in
    // every frame until the first blow lands.
    w.markShot();
    if (w.firePoint) w.firePoint->transform().LookAt(w.GetCenterOfScreen());
    w.playSound(knife.fireSound);
    w.viewModelFire(true);
    w.relayShot();
    co_await seconds(knife.delayTime);
    if (w.firePoint) {
        Transform& fp = w.firePoint->transform();
        if (GameObject* b = spawnTemplate(w.app(), knife.bullet, fp.position(), fp.rotation())) w.armShot(*b);
    }
    w.markShot();
}

RemoteShotLook KnifeBehaviour::remoteLook(const WeaponScript& w) const {
    return {.bullet = {}, .projectile = {}, .fireSound = w.knife.fireSound};
}

void KnifeBehaviour::describeShot(const WeaponScript&, ShotReceiver& to) const { to.knifeStab(); }

}  // namespace bm
