#pragma once
// Replays another player's shots on the third-person weapon model of his remote copy: harmless
// bullets or pellets from the model's muzzle, a grenade that does no damage and never touches its
// thrower, the fire sound and a 0.04 s muzzle flash. The state synchroniser forwards the shots as
// the named messages "syncMachineGun", "syncShotGun", "syncGrenadeLauncher" and "syncKnife".
//
// Each machine-gun or shotgun shot stops the routine of the previous one first, so a flash still
// showing stays on until 0.04 s after the latest shot. Remote pellets always spread by a factor
// of 3, whatever the weapon's own spread.
//
// Set-up (hiding the flash, taking the bullet, grenade and sound of the first-person weapon)
// happens once, when the component is first enabled after its object was completed: at Start,
// or at the first replay if one comes sooner.
#include <memory>
#include <string>

#include "platform/audio/AudioClip.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace bm {

class MeshRenderer;
class WeaponScript;

class WeaponSync : public Component {
public:
    WeaponSync() = default;
    // Out of line: the references' types are complete only in the source file.
    WeaponSync(const WeaponSync& other);

    Ref<WeaponScript> firstPersonWeapon;
    Ref<GameObject> firePoint;
    std::string bullet;      // template carrying Bullet
    Ref<MeshRenderer> muzzleFlash;
    std::string projectile;  // template carrying Projectile and a rigid body
    std::shared_ptr<const AudioClip> fireAudio;

    void Awake() override;
    void OnEnable() override;
    void Start() override;

    void syncMachineGun(float errorAngle);
    void syncShotGun(float fractions);
    void syncGrenadeLauncher(float initialSpeed);
    void syncKnife(float temp);

    Routine machineGunShot(float errorAngle);
    Routine shotGunShot(float fractions);
    void grenadeLauncherShot(float initialSpeed);
    void knifeOneHit();

private:
    // A replay's value from another device: true when it is a number from 0 to `most`; else the
    // replay is refused and counted.
    bool accept(const char* what, float value, float most);
    void ensureSetUp();
    void setUp();
    void spawnHarmless(const Quaternion& spread);
    void playFire();
    void kick();
    Routine flash();

    bool setUp_ = false;
};

}  // namespace bm
