#pragma once
// Machine guns (rifles, pistols, sniper rifles): one bullet per shot steered to the centre of the
// view, a muzzle flash and its light for 0.04 s, a short camera kick; automatic unless single-fire,
// when each press of G fires once.
#include "weapons/MagazineBehaviour.h"

namespace bm {

class MachineGunBehaviour final : public MagazineBehaviour {
public:
    const Magazine* magazine(const WeaponScript& w) const override;
    bool automatic(const WeaponScript& w) const override;
    void arm(WeaponScript& w) const override;
    void trigger(WeaponScript& w, bool single, bool pressed, bool held) const override;
    RemoteShotLook remoteLook(const WeaponScript& w) const override;
    void describeShot(const WeaponScript& w, ShotReceiver& to) const override;

private:
    void shot(WeaponScript& w) const override;
    void idle(WeaponScript& w) const override;
    Routine muzzleFlash(WeaponScript& w) const;
};

}  // namespace bm
