/*
 * Paces shots and reloads for weapons fed from a clip. frameStep, or a derived trigger, calls
 * pull, which hands the clip test and the derived shot to the weapon's scheduler. Every path
 * dereferences magazine(w) unchecked, so a derived kind must return a record.
 */
#include "weapons/MagazineBehaviour.h"

#include "weapons/WeaponScript.h"

namespace bm {

void MagazineBehaviour::arm(WeaponScript& w) const { magazine(w)->fillClip(); }

void MagazineBehaviour::frameStep(WeaponScript& w) const {
    if (!w.fire || w.isReload) {
        w.setCanRun();
        idle(w);
    } else {
        pull(w);
    }
    if (w.isReload) w.canAim = false;
}

void MagazineBehaviour::pull(WeaponScript& w) const {
    Magazine& m = *magazine(w);
    if (m.clipEmpty()) return;
    // The clip is tested through the live record, so rounds spent by earlier shots count.
    w.schedule(m.fireRate, [&m] { return !m.clipEmpty(); }, [this, &w] { shot(w); });
}

void MagazineBehaviour::afterShot(WeaponScript& w) const { w.StartCoroutine(w.reloadAfterLastRound(*magazine(w))); }

void MagazineBehaviour::reloadKey(WeaponScript& w) const {
    Magazine& m = *magazine(w);
    if (m.canReload()) w.StartCoroutine(w.reload(m));
}

// The cut flag is ignored: a clip that still holds rounds is not reloaded here.
void MagazineBehaviour::reloadOnSelect(WeaponScript& w, bool) const {
    Magazine& m = *magazine(w);
    if (m.clipEmpty() && m.clips > 0) w.StartCoroutine(w.reload(m));
}

AmmoCount MagazineBehaviour::ammo(const WeaponScript& w) const {
    const Magazine& m = *magazine(w);
    return {.counted = true, .clipFed = true, .inClip = m.bulletsLeft, .reserve = m.clips};
}

bool MagazineBehaviour::takeAmmo(WeaponScript& w, std::int32_t limit, std::int32_t multiply) const {
    return magazine(w)->addReserve(limit, multiply);
}

}  // namespace bm
