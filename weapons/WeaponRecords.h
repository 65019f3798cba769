#pragma once
// The parameter records that every WeaponScript carries, one per weapon kind plus the aim, sway,
// lag and camera-kick tuning; a weapon's behaviour (WeaponBehaviour) uses the record of its kind. All values are per-weapon scene settings; these are the defaults.
// Object templates are named templates of the App (empty: none); times are seconds, angles
// degrees, distances world units.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/audio/AudioClip.h"
#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"
#include "platform/math/Vector3.h"
#include "platform/render/Light.h"

namespace bm {

using SoundClip = std::shared_ptr<const AudioClip>;

// The clip and the loose reserve of a clip-fed weapon (machine guns and shotguns), with the one
// reload rule both follow: a reload moves as many reserve bullets as the clip lacks.
struct Magazine {
    std::string bullet;  // the shot template (a bullet, or the shotgun's pellet)
    SoundClip fireSound;
    SoundClip reloadSound;
    float fireRate = 0;    // seconds between shots
    float reloadTime = 0;
    std::int32_t bulletsPerClip = 40;
    std::int32_t clips = 15;       // loose reserve bullets, not magazines
    std::int32_t bulletsLeft = 0;  // filled at first activation

    bool clipEmpty() const { return bulletsLeft == 0; }
    // R reloads a clip that is not full while reserve is left.
    bool canReload() const { return clips > 0 && bulletsLeft != bulletsPerClip; }
    void fillClip() { bulletsLeft = bulletsPerClip; }
    // Moves reserve bullets into the clip, as many as it lacks or as there are.
    void refill() {
        const std::int32_t need = bulletsPerClip - bulletsLeft;
        if (need < clips) {
            clips -= need;
            bulletsLeft += need;
        } else {
            bulletsLeft += clips;
            clips = 0;
        }
    }
    // A pickup adds `multiply` clips' worth of reserve while the reserve holds fewer than `limit`
    // clips' worth; false when it was already that full.
    bool addReserve(std::int32_t limit, std::int32_t multiply) {
        if (clips >= limit * bulletsPerClip) return false;
        clips += bulletsPerClip * multiply;
        return true;
    }
};

struct MachineGun : Magazine {
    MachineGun() {
        fireRate = 0.05f;
        reloadTime = 1.0f;
    }
    Ref<GameObject> muzzleFlash;  // shown for each shot
    Ref<Light> pointLight;        // lit with the flash
    float NoAimErrorAngle = 3.0f;
    float AimErrorAngle = 0.0f;
};

struct shotGun : Magazine {
    shotGun() {
        fireRate = 1.0f;
        reloadTime = 2.0f;
    }
    std::int32_t fractions = 5;  // pellets per shot
    float errorAngle = 3.0f;
    Ref<GameObject> smoke;  // carried for the scene; nothing drives it
};

struct GrenadeLauncher {
    std::string projectile;  // carries Projectile and a rigid body
    SoundClip fireSound;
    SoundClip reloadSound;
    std::int32_t initialSpeed = 20;
    float shotDelay = 0.0f;
    float waitBeforeReload = 0.5f;
    float reloadTime = 0.5f;  // also the launcher's interval in the fire scheduler
    std::int32_t ammoCount = 20;
};

struct Knife {
    std::string bullet;  // the short-lived blow
    SoundClip fireSound;
    float fireRate = 0.5f;  // from one landed blow to the next stab
    float delayTime = 0.0f;  // from the swing to the blow
};

struct AimVariables {
    Vector3 aimPosition = Vector3::zero();
    float smoothTime = 5.0f;  // divides the frame time in the aim blend
    std::int32_t toFov = 45;
    float aimBobbingAmount = 0.0f;
    bool playAnimation = false;  // play the fire animation also while aimed
};

struct RotationReal {
    std::int32_t RotationAmplitude = 2;
    std::int32_t smooth = 7;
};

struct SmoothMov {
    float maxAmount = 0.5f;
    std::int32_t Smooth = 3;
};

struct cameraRecoil {
    float recoilPower = 0.5f;  // degrees added to the vertical look angle per shot
    float shakeAmount = 6.0f;  // degrees of camera shake
    std::int32_t smooth = 3;   // rate of the camera's return
};

}  // namespace bm
