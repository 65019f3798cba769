#pragma once
// What the clip-fed kinds (machine guns and shotguns) share: the clip filled at the start, the
// trigger's shots taken from the clip at the weapon's fire rate, R and the return of an emptied
// weapon reloading through the one magazine reload, the ammunition count and ammo pickups.
#include "weapons/WeaponBehaviour.h"

namespace bm {

class MagazineBehaviour : public WeaponBehaviour {
public:
    using WeaponBehaviour::magazine;

    void arm(WeaponScript& w) const override;
    // A trigger held since the last frame fires through the scheduler; while it is not (or a
    // reload runs) the motor may run again.
    void frameStep(WeaponScript& w) const override;
    void reloadKey(WeaponScript& w) const override;
    void reloadOnSelect(WeaponScript& w, bool reloadCut) const override;
    void shootOnce(WeaponScript& w) const override { shot(w); }
    AmmoCount ammo(const WeaponScript& w) const override;
    bool takeAmmo(WeaponScript& w, std::int32_t limit, std::int32_t multiply) const override;

protected:
    // Fires as many shots as the scheduler allows and the clip holds.
    void pull(WeaponScript& w) const;
    // One shot, which spends one round of the clip.
    virtual void shot(WeaponScript& w) const = 0;
    // Each frame the trigger is not firing.
    virtual void idle(WeaponScript&) const {}
    // After a shot: a spent clip reloads by itself a second later.
    void afterShot(WeaponScript& w) const;
};

}  // namespace bm
