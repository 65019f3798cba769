#pragma once
// The tuning of one first-person weapon as content/data/weapons.json gives it; the player
// templates copy it into each WeaponScript and into the weapon's own shot template.
#include <string>
#include <string_view>
#include <vector>

#include "weapons/WeaponKind.h"

namespace bm::content {

struct WeaponTuning {
    std::string name;
    WeaponKind kind = WeaponKind::MACHINE_GUN;
    bool singleFire = false;
    bool sniper = false;  // a scope and the sniper's view-model animation
    float fireRate = 0.1f;
    int bulletsPerClip = 30;
    int clips = 90;
    float reloadTime = 1.5f;
    float noAimErrorAngle = 3;
    float aimErrorAngle = 0;
    int fractions = 5;
    float errorAngle = 3;
    int initialSpeed = 20;
    int ammoCount = 5;
    float waitBeforeReload = 0.5f;
    float delayTime = 0;
    int damage = 20;     // of one bullet, pellet or blow; of the blast for the launcher
    int speed = 400;     // of the shot
    float life = 2;      // of the shot, seconds
    float radius = 5;    // of the launcher's blast
    int toFov = 45;
    float recoilPower = 0.5f;

    // The template of this weapon's shot (bullet, pellet, blow or grenade).
    std::string shotTemplate() const { return "Shot_" + name; }
};

// Reads the weapons of a data file, in slot order. On malformed data (an unknown kind, a
// duplicate name, a number out of range) it returns nothing and says why in `error`.
std::vector<WeaponTuning> parseWeapons(std::string_view json, std::string* error);

// The weapons compiled into the game (content/data/weapons.json).
const std::vector<WeaponTuning>& builtInWeapons();

}  // namespace bm::content
