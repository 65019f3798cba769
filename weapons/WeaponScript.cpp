#include "weapons/WeaponScript.h"

#include "character/CharacterMotor.h"
#include "character/FPSMouseLook.h"
#include "character/WalkSway.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/App.h"
#include "platform/input/Input.h"
#include "platform/math/Mathf.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Camera.h"
#include "weapons/Bullet.h"
#include "weapons/Projectile.h"
#include "weapons/SniperAnimation.h"
#include "weapons/WeaponAnimation.h"
#include "weapons/WeaponFireRelay.h"
#include "weapons/WeaponSpawn.h"

namespace bm {

WeaponScript::WeaponScript(const WeaponScript& other) = default;

namespace {
constexpr float kAimRayLength = 300.0f;
constexpr float kAimFallbackDistance = 100.0f;
constexpr float kSwayDeadZone = 0.1f;
constexpr double kNoRunAfterShot = 0.35;
}  // namespace

void WeaponScript::Awake() {
    on("selectWeapon", &WeaponScript::selectWeapon);
    on("deselectWeapon", &WeaponScript::deselectWeapon);
    findReferences();
}

void WeaponScript::findReferences() {
    GameObject& root = gameObject().root();
    player = &root;
    motor = root.GetComponent<CharacterMotor>();
    controller = root.GetComponent<CharacterController>();
    for (FPSMouseLook* look : root.GetComponentsInChildren<FPSMouseLook>(true))
        if (look->axes == RotationAxes::MouseY) mouseLook = look;
    if (auto* a = gameObject().GetComponentInChildren<WeaponAnimation>(true)) weaponAnimation = a;
    else if (auto* s = gameObject().GetComponentInChildren<SniperAnimation>(true)) sniperAnimation = s;
    wsc = GetComponent<WeaponFireRelay>();
}

void WeaponScript::Start() {
    // The character may have been completed after the weapon was made.
    if (!motor) findReferences();
    GameObject& root = gameObject().root();
    walkSway = root.GetComponentInChildren<WalkSway>(true);
    if (walkSway) defaultBobbingAmount = walkSway->bobbingAmount;
    if (Camera* cam = mainCamera()) {
        camDefaultRotation = cam->transform().localRotation;
        defaultFov = cam->fieldOfView;
        mainCameraT = &cam->gameObject();
        // A weapon first taken while another one's zoom or kick is still easing back would
        // otherwise keep that in-between view as its rest view; the player's first weapon saw
        // the camera at rest.
        for (WeaponScript* other : root.GetComponentsInChildren<WeaponScript>(true))
            if (other != this && other->started() && other->mainCameraT.get() == &cam->gameObject()) {
                camDefaultRotation = other->camDefaultRotation;
                defaultFov = other->defaultFov;
                break;
            }
    }
    defaultPosition = transform().localPosition;
    switch (GunType) {
        case gunType::MACHINE_GUN:
            machineGun.bulletsLeft = machineGun.bulletsPerClip;
            if (machineGun.muzzleFlash) machineGun.muzzleFlash->SetActive(false);
            canAim = canFire = true;
            break;
        case gunType::GRENADE_LAUNCHER: canAim = canFire = true; break;
        case gunType::SHOTGUN:
            ShotGun.bulletsLeft = ShotGun.bulletsPerClip;
            canAim = canFire = true;
            break;
        case gunType::KNIFE:
            canAim = false;
            canFire = true;
            break;
    }
}

Camera* WeaponScript::mainCamera() {
    if (mainCameraT)
        if (auto* c = mainCameraT->GetComponent<Camera>()) return c;
    return Camera::main(app());
}

void WeaponScript::setCanRun() {
    if (motor) motor->canRun = true;
}

void WeaponScript::Update() {
    if (app().time().paused()) return;
    Aiming();
    RotationRealism();
    SmoothMove();
    if (Recoil) cameraRecoilDo();
    frameStep();
    if (motor && motor->Running) aimed = false;
    inputStep();
    // No sprinting with the sights up or while shooting: the motor's canRun is forbidden while
    // aimed, while the trigger of an automatic weapon is held, and for a moment after each shot.
    if (motor) {
        const double sinceShot = app().time().time - lastShot;
        if (aimed || fire || sinceShot < kNoRunAfterShot) motor->canRun = false;
    }
}

void WeaponScript::frameStep() {
    switch (GunType) {
        case gunType::MACHINE_GUN:
            if (!fire || isReload) {
                setCanRun();
                if (machineGun.muzzleFlash) machineGun.muzzleFlash->SetActive(false);
            } else {
                machineGunFire();
            }
            if (isReload) canAim = false;
            break;
        case gunType::SHOTGUN:
            if (!fire || isReload) setCanRun();
            else shotGunFire();
            if (isReload) canAim = false;
            break;
        case gunType::GRENADE_LAUNCHER:
            if (fire && !isReload) grenadeLauncherFIre();
            else setCanRun();
            break;
        case gunType::KNIFE: break;
    }
}

void WeaponScript::inputStep() {
    TouchControls& keys = app().input().touch();
    const bool running = motor && motor->Running;
    if (keys.GetKeyDown(KeyCode::Z) && canAim && !running) aimed = !aimed;
    const bool held = keys.GetKey(KeyCode::G);
    fire = held && canFire && !singleFire;

    const bool direct = singleFire && canFire && !isReload;
    switch (GunType) {
        case gunType::MACHINE_GUN:
            if (keys.GetKeyDown(KeyCode::G) && direct) machineGunFire();
            else setCanRun();
            break;
        case gunType::GRENADE_LAUNCHER:
            if (held && direct) grenadeLauncherFIre();
            break;
        case gunType::SHOTGUN:
            if (held && direct) shotGunFire();
            break;
        case gunType::KNIFE:
            if (held && direct) StartCoroutine(knifeOneShot());
            break;
    }

    // A weapon being taken out (deselected, still shown) takes no reload.
    if (keys.GetKeyDown(KeyCode::R) && !isReload && canFire) {
        if (GunType == gunType::MACHINE_GUN && machineGun.clips > 0 && machineGun.bulletsLeft != machineGun.bulletsPerClip)
            StartCoroutine(machineGunReload());
        else if (GunType == gunType::SHOTGUN && ShotGun.clips > 0 && ShotGun.bulletsLeft != ShotGun.bulletsPerClip)
            StartCoroutine(shotGunReload());
    }
}

template <typename AmmoTest, typename Shot>
void WeaponScript::schedule(float interval, AmmoTest ammoLeft, Shot shot) {
    const float now = static_cast<float>(app().time().time);
    const float frame = app().time().deltaTime;
    // An idle trigger sends its first shot out now rather than catching up on missed ones.
    if (nextFireTime < now - interval) nextFireTime = now - frame;
    while (nextFireTime < now && ammoLeft()) {
        shot();
        nextFireTime += interval;
    }
}

void WeaponScript::machineGunFire() {
    if (machineGun.bulletsLeft == 0) return;
    schedule(machineGun.fireRate, [&] { return machineGun.bulletsLeft != 0; },
             [&] { StartCoroutine(machineGunOneShot()); });
}

void WeaponScript::shotGunFire() {
    if (ShotGun.bulletsLeft == 0) return;
    schedule(ShotGun.fireRate, [&] { return ShotGun.bulletsLeft != 0; }, [&] { StartCoroutine(shotGunOneShot()); });
}

void WeaponScript::grenadeLauncherFIre() {
    if (grenadeLauncher.ammoCount == 0 || !canFire) return;
    schedule(grenadeLauncher.reloadTime, [&] { return grenadeLauncher.ammoCount > 0; },
             [&] { StartCoroutine(grenadeLauncherOneShot()); });
}

Vector3 WeaponScript::GetCenterOfScreen() {
    Camera* cam = mainCamera();
    const Transform& t = cam ? cam->transform() : transform();
    const Vector3 origin = t.position();
    const Vector3 forward = t.forward();
    RaycastHit hit;
    if (Physics::Raycast(app(), origin, forward, hit, kAimRayLength, Physics::DefaultRaycastLayers)) return hit.point;
    return origin + forward * kAimFallbackDistance;
}

void WeaponScript::selectWeapon() {
    canFire = true;
    canAim = GunType != gunType::KNIFE;
    aimed = false;
    if (weaponAnimation) weaponAnimation->takeIn();
    if (sniperAnimation) sniperAnimation->takeIn();
    // A weapon put away with an empty clip, or in the middle of a reload, reloads as it comes
    // back; its reload was ended, without moving anything, when it was put away. (The first
    // selection comes before the clip is filled at Start.)
    if (!started() || !gameObject().activeInHierarchy()) return;
    if (GunType == gunType::MACHINE_GUN && machineGun.bulletsLeft == 0 && machineGun.clips > 0)
        StartCoroutine(machineGunReload());
    else if (GunType == gunType::SHOTGUN && ShotGun.bulletsLeft == 0 && ShotGun.clips > 0)
        StartCoroutine(shotGunReload());
    else if (GunType == gunType::GRENADE_LAUNCHER && reloadCut_ && grenadeLauncher.ammoCount > 0)
        StartCoroutine(grenadeLauncherReload());
    reloadCut_ = false;
}

void WeaponScript::OnDisable() {
    // Putting the weapon away ends its routines; a reload that was running must not leave the
    // weapon marked as reloading, or it could neither fire nor reload again.
    if (isReload) reloadCut_ = true;
    isReload = false;
    if (motor) motor->canRun = true;
}

void WeaponScript::deselectWeapon() {
    aimed = canFire = canAim = isReload = false;
    if (weaponAnimation) weaponAnimation->takeOut();
    if (sniperAnimation) sniperAnimation->takeOut();
}

void WeaponScript::armShot(GameObject& shot) {
    if (auto* bullet = shot.GetComponent<Bullet>()) {
        bullet->doDamage = true;
        if (Camera* cam = mainCamera()) bullet->shotFrom = cam->transform().position();
    }
}

void WeaponScript::playSound(const SoundClip& clip) {
    if (auto* source = GetComponent<AudioSource>()) {
        source->clip = clip;
        if (clip) source->Play();
    }
}

// ---- machine gun and shotgun ----

Routine WeaponScript::machineGunOneShot() {
    if (firePoint) {
        Transform& fp = firePoint->transform();
        const Quaternion remembered = fp.rotation();
        fp.LookAt(GetCenterOfScreen());
        if (GameObject* b = spawnTemplate(app(), machineGun.bullet, fp.position(), fp.rotation())) armShot(*b);
        fp.setRotation(remembered);
    }
    lastShot = static_cast<float>(app().time().time);
    machineGun.bulletsLeft -= 1;
    playSound(machineGun.fireSound);
    StartCoroutine(machineGunMuzzleFlash());
    if (!aimed || Aim.playAnimation) {
        if (weaponAnimation) weaponAnimation->Fire();
        if (sniperAnimation) sniperAnimation->Fire();
    }
    if (Recoil) {
        if (mouseLook) mouseLook->Recoil(CameraRecoil.recoilPower);
        StartCoroutine(machineGunCameraRecoil());
    }
    if (wsc) wsc->Fire();
    if (machineGun.clips > 0 && machineGun.bulletsLeft == 0) {
        noBullets = true;
        co_await seconds(1);
        if (!isReload && canFire) StartCoroutine(machineGunReload());
    }
}

Routine WeaponScript::shotGunOneShot() {
    if (firePoint) {
        Transform& fp = firePoint->transform();
        fp.LookAt(GetCenterOfScreen());
        const Quaternion remembered = fp.rotation();
        const float e = ShotGun.errorAngle;
        for (int i = 0; i < ShotGun.fractions; ++i) {
            const Vector3 p = app().random().insideUnitSphere();
            fp.setRotation(Quaternion::Euler(p.x * e, p.y * e, p.z * e) * transform().rotation());
            if (GameObject* b = spawnTemplate(app(), ShotGun.bullet, fp.position(), fp.rotation())) armShot(*b);
        }
        fp.setRotation(remembered);
    }
    lastShot = static_cast<float>(app().time().time);
    playSound(ShotGun.fireSound);
    ShotGun.bulletsLeft -= 1;
    if ((!aimed || Aim.playAnimation) && weaponAnimation) weaponAnimation->Fire();
    if (wsc) wsc->Fire();
    if (Recoil) {
        StartCoroutine(shotGunCameraRecoil());
        if (mouseLook) mouseLook->Recoil(CameraRecoil.recoilPower);
    }
    if (ShotGun.clips > 0 && ShotGun.bulletsLeft == 0) {
        noBullets = true;
        co_await seconds(1);
        if (!isReload && canFire) StartCoroutine(shotGunReload());
    }
}

Routine WeaponScript::machineGunMuzzleFlash() {
    if (machineGun.muzzleFlash) {
        const int angle = app().random().RangeInt(0, 358);
        machineGun.muzzleFlash->transform().localRotation =
            Quaternion::AngleAxis(static_cast<float>(angle), Vector3(-1, 0, 0));
        machineGun.muzzleFlash->SetActive(true);
    }
    if (machineGun.pointLight) machineGun.pointLight->setEnabled(true);
    co_await seconds(0.04);
    if (machineGun.muzzleFlash) machineGun.muzzleFlash->SetActive(false);
    if (machineGun.pointLight) machineGun.pointLight->setEnabled(false);
}

Routine WeaponScript::machineGunCameraRecoil() {
    const float s = CameraRecoil.shakeAmount;
    camPos = Quaternion::Euler(app().random().Range(0, -s), app().random().Range(-s, s), 0);
    co_await seconds(0.05);
    camPos = camDefaultRotation;
}

Routine WeaponScript::shotGunCameraRecoil() {
    const float s = CameraRecoil.shakeAmount;
    camPos = Quaternion::Euler(app().random().Range(-1.5f * s, -s), app().random().Range(s / 3.0f, 0.5f * s), 0);
    co_await seconds(0.1);
    camPos = camDefaultRotation;
}

Routine WeaponScript::machineGunReload() {
    aimed = false;
    canAim = false;
    isReload = true;
    if (weaponAnimation) weaponAnimation->Reloading(machineGun.reloadTime);
    if (sniperAnimation) sniperAnimation->Reloading(machineGun.reloadTime);
    playSound(machineGun.reloadSound);
    co_await seconds(machineGun.reloadTime);
    if (machineGun.clips > 0) {
        const int need = machineGun.bulletsPerClip - machineGun.bulletsLeft;
        if (need < machineGun.clips) {
            machineGun.clips -= need;
            machineGun.bulletsLeft += need;
        } else {
            machineGun.bulletsLeft += machineGun.clips;
            machineGun.clips = 0;
        }
        noBullets = false;
        canAim = true;
        isReload = false;
        setCanRun();
    }
}

Routine WeaponScript::shotGunReload() {
    isReload = true;
    aimed = false;
    if (weaponAnimation) weaponAnimation->Reloading(ShotGun.reloadTime);
    playSound(ShotGun.reloadSound);
    co_await seconds(ShotGun.reloadTime);
    if (ShotGun.clips > 0) {
        const int need = ShotGun.bulletsPerClip - ShotGun.bulletsLeft;
        if (need < ShotGun.clips) {
            ShotGun.clips -= need;
            ShotGun.bulletsLeft += need;
        } else {
            ShotGun.bulletsLeft += ShotGun.clips;
            ShotGun.clips = 0;
        }
        noBullets = false;
        canAim = true;
        isReload = false;
        setCanRun();
    }
}

// ---- grenade launcher and knife ----

void WeaponScript::grenadeFireFeedback() {
    if ((!aimed || Aim.playAnimation) && weaponAnimation) weaponAnimation->Fire();
    if (Recoil) {
        if (mouseLook) mouseLook->Recoil(CameraRecoil.recoilPower);
        StartCoroutine(grenadeLauncherCameraRecoil());
    }
}

Routine WeaponScript::grenadeLauncherOneShot() {
    if (grenadeLauncher.shotDelay > 0) {
        grenadeFireFeedback();
        StartCoroutine(grenadeLauncherReload());
        co_await seconds(grenadeLauncher.shotDelay);
    }
    if (wsc) wsc->Fire();
    if (firePoint) {
        Transform& fp = firePoint->transform();
        if (GameObject* g = spawnTemplate(app(), grenadeLauncher.projectile, fp.position(), fp.rotation())) {
            if (auto* p = g->GetComponent<Projectile>()) p->isRemote = false;
            if (auto* body = g->GetComponent<Rigidbody>())
                body->setVelocity(transform().TransformDirection(
                    Vector3(0, 0, static_cast<float>(grenadeLauncher.initialSpeed))));
            if (auto* own = g->GetComponent<Collider>())
                for (Collider* c : gameObject().root().GetComponentsInChildren<Collider>(true))
                    Physics::IgnoreCollision(*own, *c);
        }
    }
    lastShot = static_cast<float>(app().time().time);
    grenadeLauncher.ammoCount -= 1;
    playSound(grenadeLauncher.fireSound);
    if (grenadeLauncher.shotDelay == 0) {
        grenadeFireFeedback();
        if (grenadeLauncher.ammoCount > 0) StartCoroutine(grenadeLauncherReload());
    }
}

Routine WeaponScript::grenadeLauncherReload() {
    isReload = true;
    co_await seconds(grenadeLauncher.waitBeforeReload);
    aimed = false;
    if (weaponAnimation) weaponAnimation->Reloading(grenadeLauncher.reloadTime);
    playSound(grenadeLauncher.reloadSound);
    co_await seconds(grenadeLauncher.reloadTime);
    isReload = false;
}

Routine WeaponScript::grenadeLauncherCameraRecoil() {
    const float s = CameraRecoil.shakeAmount;
    camPos = Quaternion::Euler(app().random().Range(-1.5f * s, -s), app().random().Range(s / 3.0f, 0.5f * s), 0);
    co_await seconds(0.1);
    camPos = camDefaultRotation;
}

Routine WeaponScript::knifeOneShot() {
    if (!(app().time().time > lastShot + knife.fireRate)) co_return;
    // The swing closes the gate as well as the blow: a held key would otherwise start a stab in
    // every frame until the first blow lands.
    lastShot = static_cast<float>(app().time().time);
    if (firePoint) firePoint->transform().LookAt(GetCenterOfScreen());
    playSound(knife.fireSound);
    if (weaponAnimation) weaponAnimation->Fire();
    if (wsc) wsc->Fire();
    co_await seconds(knife.delayTime);
    if (firePoint) {
        Transform& fp = firePoint->transform();
        if (GameObject* b = spawnTemplate(app(), knife.bullet, fp.position(), fp.rotation())) armShot(*b);
    }
    lastShot = static_cast<float>(app().time().time);
}

// ---- aim, sway, lag and camera recoil ----

void WeaponScript::Aiming() {
    const float dt = app().time().deltaTime;
    const bool running = motor && motor->Running;
    if (!aimed || running) {
        currentFov = defaultFov;
        currentPosition = defaultPosition;
        if (walkSway) walkSway->bobbingAmount = defaultBobbingAmount;
        errorAngle = machineGun.NoAimErrorAngle;
    } else {
        currentPosition = Aim.aimPosition;
        currentFov = static_cast<float>(Aim.toFov);
        if (walkSway) walkSway->bobbingAmount = Aim.aimBobbingAmount;
        errorAngle = machineGun.AimErrorAngle;
    }
    const float k = Mathf::Clamp01(dt / Aim.smoothTime);
    transform().localPosition = Vector3::Lerp(transform().localPosition, currentPosition, k);
    if (Camera* cam = mainCamera()) cam->fieldOfView = Mathf::Lerp(cam->fieldOfView, currentFov, k);
}

void WeaponScript::RotationRealism() {
    const float dt = app().time().deltaTime;
    const TouchControls& keys = app().input().touch();
    const float mx = keys.GetAxis("Mouse X");
    const float my = keys.GetAxis("Mouse Y");
    const float a = static_cast<float>(RotRealism.RotationAmplitude);
    const float yaw = std::fabs(mx) > kSwayDeadZone ? mx * a : 0.0f;
    const float pitch = std::fabs(my) > kSwayDeadZone ? -my * a : 0.0f;
    transform().localRotation = Quaternion::Slerp(transform().localRotation, Quaternion::Euler(pitch, yaw, 0),
                                                  Mathf::Clamp01(dt * static_cast<float>(RotRealism.smooth)));
}

void WeaponScript::SmoothMove() {
    const float dt = app().time().deltaTime;
    const float vy = controller ? controller->velocity().y : 0.0f;
    const float v = app().input().GetAxis("Vertical");
    const float m = SmoothMovement.maxAmount;
    float vertical = 0;
    if (vy < -(1 + m)) vertical = m;
    else if (vy > 1 + m) vertical = -m;
    const float forward = Mathf::Clamp(-v, -m, m);
    const float k = Mathf::Clamp01(dt * static_cast<float>(SmoothMovement.Smooth));
    transform().localPosition.y += k * vertical;
    transform().localPosition.z += k * forward;
}

void WeaponScript::cameraRecoilDo() {
    if (!camPos) return;
    Camera* cam = mainCamera();
    if (!cam) return;
    const float k = Mathf::Clamp01(app().time().deltaTime * static_cast<float>(CameraRecoil.smooth));
    cam->transform().localRotation = Quaternion::Slerp(cam->transform().localRotation, *camPos, k);
}

}  // namespace bm
