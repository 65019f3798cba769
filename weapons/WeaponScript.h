#pragma once
// One first-person weapon of the local player. One class serves the four kinds (GunType); each
// weapon carries the records of every kind and uses those of its own.
//
// Each frame of the selected weapon, in this order: nothing while paused; the aim, sway and lag
// steps; the camera recoil step (when Recoil is set); the frame step of the kind, which acts on
// the previous frame's `fire` flag; sights drop while the motor runs; then the input step (aim
// toggle Z, fire G, reload R, read through the touch controls).
//
// The camera's rest view (field of view and rotation) is taken by the player's first weapon to
// be selected; later weapons share it rather than catching a view that is still zoomed or kicked.
//
// The fire scheduler turns a held or pressed trigger into shots at the kind's interval over
// nextFireTime, so a long frame may release several shots and a trigger pulled again before
// nextFireTime releases none. Shots, reloads, flashes, kicks and stabs are routines of the
// weapon: deactivating the weapon ends them without their remaining stages (a reload cut short
// moves no bullets).
#include <optional>
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/math/Quaternion.h"
#include "platform/math/Vector3.h"
#include "weapons/GunType.h"
#include "weapons/WeaponRecords.h"

namespace bm {

class CharacterMotor;
class CharacterController;
class FPSMouseLook;
class WalkSway;
class WeaponAnimation;
class SniperAnimation;
class WeaponFireRelay;
class Camera;
class AudioSource;

class WeaponScript : public Component {
public:
    WeaponScript() = default;
    // Out of line: the references' types are complete only in the source file.
    WeaponScript(const WeaponScript& other);

    bool aimed = false;
    bool fire = false;
    bool canAim = false;
    bool isReload = false;
    bool noBullets = false;
    bool Recoil = false;
    bool canFire = false;
    bool singleFire = false;
    Ref<CharacterMotor> motor;
    Ref<GameObject> player;
    Ref<CharacterController> controller;
    Ref<FPSMouseLook> mouseLook;
    Ref<WalkSway> walkSway;
    float defaultBobbingAmount = 0;
    gunType GunType = gunType::MACHINE_GUN;
    std::string weaponName;
    AimVariables Aim;
    float defaultFov = 0;
    Vector3 defaultPosition = Vector3::zero();
    float currentFov = 0;
    Vector3 currentPosition = Vector3::zero();
    Ref<GameObject> firePoint;
    shotGun ShotGun;
    GrenadeLauncher grenadeLauncher;
    float lastShot = -10;
    MachineGun machineGun;
    float errorAngle = 0;
    float nextFireTime = 0;
    Knife knife;
    RotationReal RotRealism;
    SmoothMov SmoothMovement;
    cameraRecoil CameraRecoil;
    Quaternion camDefaultRotation = Quaternion::identity();
    std::optional<Quaternion> camPos;  // unset until the first kick
    Ref<WeaponAnimation> weaponAnimation;
    Ref<SniperAnimation> sniperAnimation;
    Ref<GameObject> mainCameraT;
    Ref<WeaponFireRelay> wsc;

    // Messages "selectWeapon" and "deselectWeapon" from the weapon slots.
    void selectWeapon();
    void deselectWeapon();
    // The point shots are steered to: what the view's centre ray hits within 300 units, else the
    // point 100 units ahead of the camera.
    Vector3 GetCenterOfScreen();
    // The fire scheduler of each kind.
    void machineGunFire();
    void shotGunFire();
    void grenadeLauncherFIre();

    // Shots and reloads (routines; started by the scheduler, the input step and each other).
    Routine machineGunOneShot();
    Routine shotGunOneShot();
    Routine grenadeLauncherOneShot();
    Routine knifeOneShot();
    Routine machineGunReload();
    Routine shotGunReload();
    Routine grenadeLauncherReload();
    Routine machineGunMuzzleFlash();
    Routine machineGunCameraRecoil();
    Routine shotGunCameraRecoil();
    Routine grenadeLauncherCameraRecoil();

    // The per-frame motions of the selected weapon.
    void Aiming();
    void RotationRealism();
    void SmoothMove();
    void cameraRecoilDo();

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDisable() override;

private:
    void armShot(GameObject& shot);
    template <typename AmmoTest, typename Shot>
    void schedule(float interval, AmmoTest ammoLeft, Shot shot);
    void frameStep();
    void inputStep();
    void playSound(const SoundClip& clip);
    void grenadeFireFeedback();
    void findReferences();
    Camera* mainCamera();
    void setCanRun();

    bool reloadCut_ = false;  // a reload was ended by putting the weapon away
};

}  // namespace bm
