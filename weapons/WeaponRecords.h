#pragma once
// The parameter records that every WeaponScript carries, one per weapon kind plus the aim, sway,
// lag and camera-kick tuning. All values are per-weapon scene settings; these are the defaults.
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

struct MachineGun {
    std::string bullet;            // carries Bullet
    Ref<GameObject> muzzleFlash;   // shown for each shot
    SoundClip fireSound;
    SoundClip reloadSound;
    Ref<Light> pointLight;         // lit with the flash
    float fireRate = 0.05f;        // seconds between shots
    std::int32_t bulletsPerClip = 40;
    std::int32_t clips = 15;       // loose reserve bullets, not magazines
    std::int32_t bulletsLeft = 0;  // filled at first activation
    float reloadTime = 1.0f;
    float NoAimErrorAngle = 3.0f;
    float AimErrorAngle = 0.0f;
};

struct shotGun {
    std::string bullet;  // the pellet
    std::int32_t fractions = 5;
    float errorAngle = 3.0f;
    float fireRate = 1.0f;
    float reloadTime = 2.0f;
    SoundClip fireSound;
    SoundClip reloadSound;
    std::int32_t bulletsPerClip = 40;
    std::int32_t bulletsLeft = 0;
    std::int32_t clips = 15;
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
