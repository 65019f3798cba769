/*
 * Runs one first-person weapon: moves the gun and camera each frame, turns key states into trigger
 * and reload calls, and leaves firing to the WeaponBehaviour of its kind, which can use the shared
 * helpers here. Aiming chooses the target pose and zoom, then the sway and lag steps push the gun
 * off that pose. Kicks store a target rotation in camPos, and cameraRecoilDo eases the camera
 * towards it. The flags aimed, canAim, canFire and isReload tie input, routines and selection
 * together. Start has to record the rest pose before Update moves anything.
 */
#include "weapons/WeaponScript.h"

#include "character/CharacterMotor.h"
#include "character/FPSMouseLook.h"
#include "character/WalkSway.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/App.h"
#include "platform/input/Input.h"
#include "platform/math/Mathf.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/Physics.h"
#include "platform/render/Camera.h"
#include "weapons/Bullet.h"
#include "weapons/SniperAnimation.h"
#include "weapons/WeaponAnimation.h"
#include "weapons/WeaponFireRelay.h"

namespace bm {

WeaponScript::WeaponScript(const WeaponScript& other) = default;

namespace {
constexpr float kAimRayLength = 300.0f;
constexpr float kAimFallbackDistance = 100.0f;
constexpr float kSwayDeadZone = 0.1f;
constexpr double kNoRunAfterShot = 0.35;
constexpr double kHeavyKickTime = 0.1;
}  // namespace

void WeaponScript::Awake() {
    on("selectWeapon", &WeaponScript::selectWeapon);
    on("deselectWeapon", &WeaponScript::deselectWeapon);
    findReferences();
}

// Runs in Awake and again from Start when no motor was found, so it must stay repeatable.
void WeaponScript::findReferences() {
    GameObject& root = gameObject().root();
    player = &root;
    motor = root.GetComponent<CharacterMotor>();
    controller = root.GetComponent<CharacterController>();
    // There is no break, so with several MouseY looks the last one found is kept.
    for (FPSMouseLook* look : root.GetComponentsInChildren<FPSMouseLook>(true))
        if (look->axes == RotationAxes::MouseY) mouseLook = look;
    // One run picks at most one view model, and WeaponAnimation wins. Callers test both references
    // because a weapon may have neither.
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
                // Whichever started weapon on this camera comes first will do, since each took its
                // rest view from an earlier one in the same way.
                camDefaultRotation = other->camDefaultRotation;
                defaultFov = other->defaultFov;
                break;
            }
    }
    // Aiming eases the gun back to this position, so it is read before the first Update shifts it.
    defaultPosition = transform().localPosition;
    canAim = behaviour().aimable();
    canFire = true;
    behaviour().arm(*this);
}

bool WeaponScript::clipEmpty() const {
    const Magazine* m = behaviour().magazine(*this);
    return m && m->clipEmpty();
}

bool WeaponScript::hasReserve() const {
    const Magazine* m = behaviour().magazine(*this);
    return m && m->clips > 0;
}

// A clip-fed weapon with 0 in the clip and 30 in reserve is not loaded, while one without a clip
// and 2 in reserve is. Uncounted ammo counts as loaded.
bool WeaponScript::loaded() const {
    const AmmoCount a = ammo();
    if (!a.counted) return true;
    return (a.clipFed ? a.inClip : a.reserve) != 0;
}

Camera* WeaponScript::mainCamera() {
    // The component is looked up on each call, so a remembered object that has lost its camera
    // falls through to the app's main camera. The result can still be null, and callers check for
    // that.
    if (mainCameraT)
        if (auto* c = mainCameraT->GetComponent<Camera>()) return c;
    return Camera::main(app());
}

void WeaponScript::setCanRun() {
    if (motor) motor->canRun = true;
}

void WeaponScript::Update() {
    if (app().time().paused()) return;
    // Aiming goes first because SmoothMove adds its offset to the position Aiming has just eased.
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
        // This block only takes the permission away; in this class setCanRun and OnDisable give it
        // back. lastShot starts at -10, so a weapon that has not fired does not block sprinting at
        // time zero.
        if (aimed || fire || sinceShot < kNoRunAfterShot) motor->canRun = false;
    }
}

void WeaponScript::frameStep() { behaviour().frameStep(*this); }

void WeaponScript::inputStep() {
    TouchControls& keys = app().input().touch();
    const bool running = motor && motor->Running;
    if (keys.GetKeyDown(KeyCode::Z) && canAim && !running) aimed = !aimed;
    const bool held = keys.GetKey(KeyCode::G);
    // Stays false for single-fire weapons, so holding their trigger does not block sprinting
    // through this flag.
    fire = held && canFire && !singleFire;

    // Only the first argument is gated by canFire and isReload; the press and the hold are passed
    // on as read.
    behaviour().trigger(*this, singleFire && canFire && !isReload, keys.GetKeyDown(KeyCode::G), held);

    // A weapon being taken out (deselected, still shown) takes no reload.
    if (keys.GetKeyDown(KeyCode::R) && !isReload && canFire) behaviour().reloadKey(*this);
}

// With interval 0.1, now 10.0, a frame of 0.02 and nextFireTime 5, the time is reset to 9.98, one
// shot goes out and the next is due at 10.08. With a frame of 0.25, now 10.25 and nextFireTime
// 10.0, shots fall at 10.0, 10.1 and 10.2. The interval must be positive, or only ammoLeft can end
// the loop.
void WeaponScript::schedule(float interval, const std::function<bool()>& ammoLeft, const std::function<void()>& shot) {
    const float now = static_cast<float>(app().time().time);
    const float frame = app().time().deltaTime;
    // An idle trigger sends its first shot out now rather than catching up on missed ones.
    if (nextFireTime < now - interval) nextFireTime = now - frame;
    // Ammo is asked for before each shot, so a burst within one long frame stops when the clip
    // runs dry.
    while (nextFireTime < now && ammoLeft()) {
        shot();
        nextFireTime += interval;
    }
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
    canAim = behaviour().aimable();
    aimed = false;
    if (weaponAnimation) weaponAnimation->takeIn();
    if (sniperAnimation) sniperAnimation->takeIn();
    // A weapon put away with an empty clip, or in the middle of a reload, reloads as it comes
    // back; its reload was ended, without moving anything, when it was put away. (The first
    // selection comes before the clip is filled at Start.)
    if (!started() || !gameObject().activeInHierarchy()) return;
    behaviour().reloadOnSelect(*this, reloadCut_);
    // Cleared once handed over, so one interrupted reload affects one selection.
    reloadCut_ = false;
}

void WeaponScript::OnDisable() {
    // Putting the weapon away ends its routines; a reload that was running must not leave the
    // weapon marked as reloading, or it could neither fire nor reload again.
    if (isReload) reloadCut_ = true;
    isReload = false;
    // A sprint ban from this weapon's last Update could otherwise outlast it, as the motor belongs
    // to the whole character.
    if (motor) motor->canRun = true;
}

// The weapon may stay active while it is taken out, and Update keeps running. Clearing canFire is
// what stops the fire flag, the reload key and the reload after the last round.
void WeaponScript::deselectWeapon() {
    aimed = canFire = canAim = isReload = false;
    if (weaponAnimation) weaponAnimation->takeOut();
    if (sniperAnimation) sniperAnimation->takeOut();
}

// shotFrom is the camera's position, not the muzzle's. Objects without a Bullet are left as they
// are.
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

void WeaponScript::markShot() { lastShot = static_cast<float>(app().time().time); }

void WeaponScript::relayShot() {
    if (wsc) wsc->Fire();
}

void WeaponScript::viewModelFire(bool evenWhenAimed) {
    if (!evenWhenAimed && aimed && !Aim.playAnimation) return;
    if (weaponAnimation) weaponAnimation->Fire();
    if (sniperAnimation) sniperAnimation->Fire();
}

void WeaponScript::viewModelReload(float time) {
    if (weaponAnimation) weaponAnimation->Reloading(time);
    if (sniperAnimation) sniperAnimation->Reloading(time);
}

// Two effects are combined: the look angle is changed directly, while the routine only sets the
// target that cameraRecoilDo follows. Update runs that step under the same Recoil flag.
void WeaponScript::kickCamera(float pitchFrom, float pitchTo, float yawFrom, float yawTo, double hold) {
    if (!Recoil) return;
    if (mouseLook) mouseLook->Recoil(CameraRecoil.recoilPower);
    StartCoroutine(cameraKick(pitchFrom, pitchTo, yawFrom, yawTo, hold));
}

void WeaponScript::heavyKick() {
    const float s = CameraRecoil.shakeAmount;
    // With shakeAmount 3 the pitch falls between -4.5 and -3 and the yaw between 1 and 1.5;
    // negative pitch looks up.
    kickCamera(-1.5f * s, -s, s / 3.0f, 0.5f * s, kHeavyKickTime);
}

Routine WeaponScript::cameraKick(float pitchFrom, float pitchTo, float yawFrom, float yawTo, double hold) {
    camPos = Quaternion::Euler(app().random().Range(pitchFrom, pitchTo), app().random().Range(yawFrom, yawTo), 0);
    co_await seconds(hold);
    // camPos stays set after the hold, so the camera keeps easing to rest in later frames.
    // Overlapping kicks share this target, and the last write wins.
    camPos = camDefaultRotation;
}

// The magazine is held by reference across the wait, so it must outlive the routine. Callers
// should check the reserve first, as reloadAfterLastRound does.
Routine WeaponScript::reload(Magazine& magazine) {
    aimed = false;
    canAim = false;
    isReload = true;
    viewModelReload(magazine.reloadTime);
    playSound(magazine.reloadSound);
    co_await seconds(magazine.reloadTime);
    if (magazine.clips > 0) {
        magazine.refill();
        noBullets = false;
        canAim = true;
        isReload = false;
        setCanRun();
    }
}

Routine WeaponScript::reloadAfterLastRound(Magazine& magazine) {
    if (magazine.clips <= 0 || !magazine.clipEmpty()) co_return;
    noBullets = true;
    co_await seconds(1);
    // Tested after the wait because the reload key or a deselection may have come during that
    // second; two reloads must not run on one magazine.
    if (!isReload && canFire) StartCoroutine(reload(magazine));
}

// ---- aim, sway, lag and camera recoil ----

void WeaponScript::Aiming() {
    const float dt = app().time().deltaTime;
    const bool running = motor && motor->Running;
    // Running is tested here too, because Update clears aimed only later in the frame.
    if (!aimed || running) {
        currentFov = defaultFov;
        currentPosition = defaultPosition;
        if (walkSway) walkSway->bobbingAmount = defaultBobbingAmount;
        // The spread comes from the machine gun record whatever the kind.
        errorAngle = machineGun.NoAimErrorAngle;
    } else {
        currentPosition = Aim.aimPosition;
        currentFov = static_cast<float>(Aim.toFov);
        if (walkSway) walkSway->bobbingAmount = Aim.aimBobbingAmount;
        errorAngle = machineGun.AimErrorAngle;
    }
    // A frame of 0.02 with smoothTime 0.1 gives 0.2, so a fifth of the remaining gap closes each
    // frame. The clamp keeps a long frame from overshooting.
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
    // Inside the dead zone the target angle is zero, so the gun turns back to straight ahead once
    // the mouse rests. With amplitude 2, an input of 0.5 gives 1 degree and 0.05 gives none.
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
    // With maxAmount 0.5, falling faster than 1.5 raises the gun and rising faster than 1.5 lowers
    // it; slower movement has no effect.
    if (vy < -(1 + m)) vertical = m;
    else if (vy > 1 + m) vertical = -m;
    const float forward = Mathf::Clamp(-v, -m, m);
    const float k = Mathf::Clamp01(dt * static_cast<float>(SmoothMovement.Smooth));
    // These offsets add up frame after frame; the pull towards currentPosition in Aiming is what
    // keeps them bounded.
    transform().localPosition.y += k * vertical;
    transform().localPosition.z += k * forward;
}

void WeaponScript::cameraRecoilDo() {
    // Until the first kick this step leaves the camera's rotation alone.
    if (!camPos) return;
    Camera* cam = mainCamera();
    if (!cam) return;
    const float k = Mathf::Clamp01(app().time().deltaTime * static_cast<float>(CameraRecoil.smooth));
    cam->transform().localRotation = Quaternion::Slerp(cam->transform().localRotation, *camPos, k);
}

}  // namespace bm
