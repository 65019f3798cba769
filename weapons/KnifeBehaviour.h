#pragma once
// Knives: a press (or a held key) swings, and after delayTime the short-lived blow is spawned at the
// fire point; no sights, no ammunition, no reload.
#include "weapons/WeaponBehaviour.h"

namespace bm {

class KnifeBehaviour final : public WeaponBehaviour {
public:
    bool aimable() const override { return false; }
    bool reloads() const override { return false; }
    bool takesAmmo() const override { return false; }
    void frameStep(WeaponScript&) const override {}
    void trigger(WeaponScript& w, bool single, bool pressed, bool held) const override;
    void shootOnce(WeaponScript& w) const override;
    RemoteShotLook remoteLook(const WeaponScript& w) const override;
    void describeShot(const WeaponScript& w, ShotReceiver& to) const override;

private:
    Routine stab(WeaponScript& w) const;
};

}  // namespace bm
