#pragma once
// Grenade launchers: each shot throws the projectile template from the fire point at the initial
// speed; the launcher then reloads its next grenade from the pool (ammoCount) after
// waitBeforeReload and reloadTime. With a shot delay the kick and the reload come first and the
// grenade leaves after the delay.
#include "weapons/WeaponBehaviour.h"

namespace bm {

class GrenadeLauncherBehaviour final : public WeaponBehaviour {
public:
    void frameStep(WeaponScript& w) const override;
    void trigger(WeaponScript& w, bool single, bool pressed, bool held) const override;
    void shootOnce(WeaponScript& w) const override;
    void reloadOnSelect(WeaponScript& w, bool reloadCut) const override;
    AmmoCount ammo(const WeaponScript& w) const override;
    bool takeAmmo(WeaponScript& w, std::int32_t limit, std::int32_t multiply) const override;
    RemoteShotLook remoteLook(const WeaponScript& w) const override;
    void describeShot(const WeaponScript& w, ShotReceiver& to) const override;

private:
    void pull(WeaponScript& w) const;
    Routine shot(WeaponScript& w) const;
    Routine reload(WeaponScript& w) const;
    void feedback(WeaponScript& w) const;
};

}  // namespace bm
