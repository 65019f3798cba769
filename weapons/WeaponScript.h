#pragma once
// One first-person weapon of the local player. One class serves the four kinds: each weapon
// carries the records of every kind, and the behaviour of its `kind` (WeaponBehaviour) fires,
// reloads and animates it from the record of that kind.
//
// Each frame of the selected weapon, in this order: nothing while paused; the aim, sway and lag
// steps; the camera recoil step (when Recoil is set); the frame step of the kind, which acts on
// the previous frame's `fire` flag; sights drop while the motor runs; then the input step (aim
// toggle Z, fire G, reload R, read through the touch controls).
//
// The shared parts of the kinds live here: the fire scheduler, the one magazine reload, the
// camera kick, the view-model calls and the shot spawning.
//
// The camera's rest view (field of view and rotation) is taken by the player's first weapon to
// be selected; later weapons share it rather than catching a view that is still zoomed or kicked.
//
// The fire scheduler turns a held or pressed trigger into shots at the kind's interval over
// nextFireTime, so a long frame may release several shots and a trigger pulled again before
// nextFireTime releases none. Shots, reloads, flashes, kicks and stabs are routines of the
// weapon: deactivating the weapon ends them without their remaining stages (a reload cut short
// moves no bullets).
#include <functional>
#include <optional>
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/math/Quaternion.h"
#include "platform/math/Vector3.h"
#include "weapons/WeaponBehaviour.h"
#include "weapons/WeaponKind.h"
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
    WeaponKind kind = WeaponKind::MACHINE_GUN;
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

    const WeaponBehaviour& behaviour() const { return WeaponBehaviour::of(kind); }
    // What the bots and the display ask of the weapon.
    AmmoCount ammo() const { return behaviour().ammo(*this); }
    // A clip-fed weapon with its clip spent (false for the launcher and the knife).
    bool clipEmpty() const;
    // A clip-fed weapon with loose reserve left to reload from.
    bool hasReserve() const;
    // A round is ready: in the clip, or the launcher's next grenade (the knife always is).
    bool loaded() const;
    bool automatic() const { return behaviour().automatic(*this); }
    // The kind's blows reach only arm's length.
    bool melee() const { return kind == WeaponKind::KNIFE; }

    // One shot of the weapon's kind now, outside the fire scheduler.
    void fireOneShot() { behaviour().shootOnce(*this); }

    // Messages "selectWeapon" and "deselectWeapon" from the weapon slots.
    void selectWeapon();
    void deselectWeapon();
    // The point shots are steered to: what the view's centre ray hits within 300 units, else the
    // point 100 units ahead of the camera.
    Vector3 GetCenterOfScreen();

    // The per-frame motions of the selected weapon.
    void Aiming();
    void RotationRealism();
    void SmoothMove();
    void cameraRecoilDo();

    // ---- for the behaviours ----
    // Turns a held or pressed trigger into shots at `interval` over nextFireTime.
    void schedule(float interval, const std::function<bool()>& ammoLeft, const std::function<void()>& shot);
    // The one magazine reload: sights down, the view model's reload, the reload sound, then after
    // the magazine's reload time the clip is refilled from the reserve.
    Routine reload(Magazine& magazine);
    // A second after a clip-fed weapon's last round it reloads by itself, unless a reload runs or
    // it was put away.
    Routine reloadAfterLastRound(Magazine& magazine);
    // The camera kick of one shot: the view is turned by a random pitch in [pitchFrom, pitchTo] and
    // yaw in [yawFrom, yawTo] for `hold` seconds, then eases back to the rest view; the look angle
    // rises by the recoil power at once.
    Routine cameraKick(float pitchFrom, float pitchTo, float yawFrom, float yawTo, double hold);
    void kickCamera(float pitchFrom, float pitchTo, float yawFrom, float yawTo, double hold);
    // The shotgun's and the launcher's kick: mostly up, a little to the right, for 0.1 s.
    void heavyKick();
    // The view model's fire animation (skipped while aimed unless the sights play it) and reload.
    void viewModelFire(bool evenWhenAimed = false);
    void viewModelReload(float time);
    void armShot(GameObject& shot);
    void playSound(const SoundClip& clip);
    void setCanRun();
    void markShot();
    void relayShot();

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDisable() override;

private:
    void frameStep();
    void inputStep();
    void findReferences();
    Camera* mainCamera();

    bool reloadCut_ = false;  // a reload was ended by putting the weapon away
};

}  // namespace bm
