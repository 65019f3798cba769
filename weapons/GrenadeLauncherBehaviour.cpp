/*
 * Fires grenades from a single pool of ammunition with no clip. A trigger pull goes through pull,
 * which checks the pool and schedules the shot coroutine; shot spawns the grenade, takes it from
 * the pool and starts reload, which runs alongside as its own coroutine. The behaviour keeps no
 * state of its own: counts and flags live in the WeaponScript passed in, and isReload is what
 * holds back frameStep during a reload.
 */
#include "weapons/GrenadeLauncherBehaviour.h"

#include "platform/core/App.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "weapons/Projectile.h"
#include "weapons/WeaponScript.h"
#include "weapons/WeaponSpawn.h"

namespace bm {

void GrenadeLauncherBehaviour::frameStep(WeaponScript& w) const {
    if (w.fire && !w.isReload) pull(w);
    else w.setCanRun();
}

void GrenadeLauncherBehaviour::trigger(WeaponScript& w, bool single, bool, bool held) const {
    if (single && held) pull(w);
}

void GrenadeLauncherBehaviour::pull(WeaponScript& w) const {
    GrenadeLauncher& gun = w.grenadeLauncher;
    if (gun.ammoCount == 0 || !w.canFire) return;
    // The reload time is also the launcher's interval: a grenade is loaded between two shots.
    w.schedule(gun.reloadTime, [&gun] { return gun.ammoCount > 0; }, [this, &w] { w.StartCoroutine(shot(w)); });
}

// Goes straight to the shot, without pull's checks of ammoCount and canFire.
void GrenadeLauncherBehaviour::shootOnce(WeaponScript& w) const { w.StartCoroutine(shot(w)); }

void GrenadeLauncherBehaviour::feedback(WeaponScript& w) const {
    w.viewModelFire();
    w.heavyKick();
}

Routine GrenadeLauncherBehaviour::shot(WeaponScript& w) const {
    GrenadeLauncher& gun = w.grenadeLauncher;
    // With a delay, the kick and the reload begin first and the grenade leaves shotDelay seconds
    // later. With a delay of 0 the grenade leaves first and both follow at the end.
    if (gun.shotDelay > 0) {
        feedback(w);
        w.StartCoroutine(reload(w));
        co_await seconds(gun.shotDelay);
    }
    w.relayShot();
    if (w.firePoint) {
        Transform& fp = w.firePoint->transform();
        if (GameObject* g = spawnTemplate(w.app(), gun.projectile, fp.position(), fp.rotation())) {
            if (auto* p = g->GetComponent<Projectile>()) p->isRemote = false;
            if (auto* body = g->GetComponent<Rigidbody>())
                body->setVelocity(w.transform().TransformDirection(Vector3(0, 0, static_cast<float>(gun.initialSpeed))));
            // The grenade appears close to the shooter, so it is set to ignore every collider of
            // the shooter's hierarchy, inactive ones included, and cannot bump into them.
            if (auto* own = g->GetComponent<Collider>())
                for (Collider* c : w.gameObject().root().GetComponentsInChildren<Collider>(true))
                    Physics::IgnoreCollision(*own, *c);
        }
    }
    w.markShot();
    gun.ammoCount -= 1;
    w.playSound(gun.fireSound);
    if (gun.shotDelay == 0) {
        feedback(w);
        // The shot is already subtracted here, so firing the last grenade starts no reload.
        if (gun.ammoCount > 0) w.StartCoroutine(reload(w));
    }
}

Routine GrenadeLauncherBehaviour::reload(WeaponScript& w) const {
    GrenadeLauncher& gun = w.grenadeLauncher;
    // Stays set through both waits, so the weapon counts as reloading for waitBeforeReload +
    // reloadTime seconds.
    w.isReload = true;
    co_await seconds(gun.waitBeforeReload);
    w.aimed = false;
    w.viewModelReload(gun.reloadTime);
    w.playSound(gun.reloadSound);
    co_await seconds(gun.reloadTime);
    w.isReload = false;
}

void GrenadeLauncherBehaviour::reloadOnSelect(WeaponScript& w, bool reloadCut) const {
    // A reload that was cut short starts over with its full waits, unless the pool is empty.
    if (reloadCut && w.grenadeLauncher.ammoCount > 0) w.StartCoroutine(reload(w));
}

AmmoCount GrenadeLauncherBehaviour::ammo(const WeaponScript& w) const {
    return {.counted = true, .clipFed = false, .inClip = 0, .reserve = w.grenadeLauncher.ammoCount};
}

bool GrenadeLauncherBehaviour::takeAmmo(WeaponScript& w, std::int32_t limit, std::int32_t multiply) const {
    // The limit is tested before adding, so a pickup may pass it: 4 with a limit of 5 and 2 more
    // gives 6, and the next one is refused.
    if (w.grenadeLauncher.ammoCount >= limit) return false;
    w.grenadeLauncher.ammoCount += multiply;
    return true;
}

RemoteShotLook GrenadeLauncherBehaviour::remoteLook(const WeaponScript& w) const {
    return {.bullet = {}, .projectile = w.grenadeLauncher.projectile, .fireSound = w.grenadeLauncher.fireSound};
}

void GrenadeLauncherBehaviour::describeShot(const WeaponScript& w, ShotReceiver& to) const {
    to.grenadeLauncherShot(static_cast<float>(w.grenadeLauncher.initialSpeed));
}

}  // namespace bm
