#pragma once
// Shotguns: each shot throws `fractions` pellets scattered within the error angle, with a heavier
// camera kick than a machine gun's; held, a shotgun fires at its rate unless it is single-fire.
#include "weapons/MagazineBehaviour.h"

namespace bm {

class ShotgunBehaviour final : public MagazineBehaviour {
public:
    const Magazine* magazine(const WeaponScript& w) const override;
    void trigger(WeaponScript& w, bool single, bool pressed, bool held) const override;
    RemoteShotLook remoteLook(const WeaponScript& w) const override;
    void describeShot(const WeaponScript& w, ShotReceiver& to) const override;

private:
    void shot(WeaponScript& w) const override;
};

}  // namespace bm
