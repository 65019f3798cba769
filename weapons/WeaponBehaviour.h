#pragma once
// What a weapon kind does: how its trigger turns into shots, how it reloads, which view-model
// animations its shots and reloads play, what ammunition it counts and takes from pickups, and how
// its shots are described to the other players. WeaponScript keeps the state (the records, the
// flags, the camera's rest view) and asks the behaviour of its kind; a new kind is one new
// behaviour and one new WeaponKind value, and nothing else switches on the kind.
//
// Behaviours hold no state: there is one shared, immutable instance per kind (WeaponBehaviour::of),
// so copying a weapon copies nothing here. Their routines run as the weapon's own (StartCoroutine
// on the weapon), so putting the weapon away ends them as before.
#include <cstdint>
#include <string>

#include "platform/core/Routine.h"
#include "weapons/WeaponKind.h"
#include "weapons/WeaponRecords.h"

namespace bm {

class WeaponScript;

// What the ammunition display and the bots read: the rounds ready in the clip and the reserve
// (the launcher's grenades are all reserve; a knife counts nothing).
struct AmmoCount {
    bool counted = false;  // false: endless (the knife)
    bool clipFed = false;  // false: only `reserve` means anything
    std::int32_t inClip = 0;
    std::int32_t reserve = 0;
};

// What the other players' copies of a weapon replay: the shot template (or the thrown projectile's)
// and the fire sound. Empty fields leave the copy's own settings alone.
struct RemoteShotLook {
    std::string bullet;
    std::string projectile;
    SoundClip fireSound;
};

// The receiver of a fired shot's description, one call per kind with what that kind's remote
// replay needs (the network relay implements it).
class ShotReceiver {
public:
    virtual ~ShotReceiver() = default;
    virtual void machineGunShot(float errorAngle) = 0;
    virtual void shotgunShot(std::int32_t pellets) = 0;
    virtual void grenadeLauncherShot(float initialSpeed) = 0;
    virtual void knifeStab() = 0;
};

class WeaponBehaviour {
public:
    virtual ~WeaponBehaviour() = default;
    // The behaviour of a kind (an unknown value, from a damaged scene, acts as a machine gun).
    static const WeaponBehaviour& of(WeaponKind kind);

    // The clip and reserve of a clip-fed kind; null for the others.
    virtual const Magazine* magazine(const WeaponScript&) const { return nullptr; }
    Magazine* magazine(WeaponScript& w) const;
    // Whether the sights can be raised (Z).
    virtual bool aimable() const { return true; }
    // Whether the kind is reloaded at all.
    virtual bool reloads() const { return true; }
    // Whether a held trigger keeps firing at the weapon's rate (else a player presses for each shot).
    virtual bool automatic(const WeaponScript&) const { return false; }

    // At the weapon's Start: readies its ammunition.
    virtual void arm(WeaponScript&) const {}
    // Each frame before the input step, acting on the previous frame's held trigger.
    virtual void frameStep(WeaponScript& w) const = 0;
    // The input step's trigger, G `pressed` this frame or `held`; `single` when the weapon is a
    // single-fire one that may fire now (held automatic fire goes through frameStep).
    virtual void trigger(WeaponScript& w, bool single, bool pressed, bool held) const = 0;
    // One shot (or stab) now, outside the fire scheduler.
    virtual void shootOnce(WeaponScript& w) const = 0;
    // R while no reload runs and the weapon can fire.
    virtual void reloadKey(WeaponScript&) const {}
    // Taken out again: a weapon put away empty, or in the middle of a reload (`reloadCut`), reloads.
    virtual void reloadOnSelect(WeaponScript&, bool /*reloadCut*/) const {}

    virtual AmmoCount ammo(const WeaponScript&) const { return {}; }
    // A pickup of the weapon's ammunition; false when the reserve is full or the kind takes none.
    virtual bool takeAmmo(WeaponScript&, std::int32_t /*limit*/, std::int32_t /*multiply*/) const { return false; }
    virtual bool takesAmmo() const { return true; }

    virtual RemoteShotLook remoteLook(const WeaponScript&) const = 0;
    virtual void describeShot(const WeaponScript& w, ShotReceiver& to) const = 0;
};

}  // namespace bm
