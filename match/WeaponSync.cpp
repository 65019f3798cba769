/*
 * Turns four named messages into shots that can be seen and heard. Awake binds the handlers; each
 * of them completes the one-time set-up, and those whose number matters check it before anything
 * is spawned. Machine-gun and shotgun shots run as coroutines because they end in a timed flash,
 * while grenade and knife finish within the call. The coroutines share one flash renderer, so a
 * new shot stops the running one before it starts.
 */
#include "match/WeaponSync.h"

#include <cmath>

#include "match/MatchProtocol.h"
#include "platform/anim/Animation.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/App.h"
#include "platform/core/GameObject.h"
#include "platform/net/view/Network.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/MeshRenderer.h"
#include "weapons/Bullet.h"
#include "weapons/Projectile.h"
#include "weapons/WeaponScript.h"
#include "weapons/WeaponSpawn.h"

namespace bm {

using namespace match;

namespace {
constexpr double kFlashTime = 0.04;
constexpr float kRemotePelletSpread = 3.0f;
constexpr float kGrenadeForcePerSpeed = 50.0f;
// Bounds of a replay's value when the model stands for no first-person weapon.
constexpr float kMostSpread = 90.0f;  // degrees; every weapon's spread stays far below
constexpr float kMostPellets = 32.0f;
constexpr float kMostGrenadeSpeed = 200.0f;
}  // namespace

// setUp_ is left out on purpose of the copied fields: it starts false, so a copy runs its own
// set-up against its own references.
WeaponSync::WeaponSync(const WeaponSync& o)
    : Component(o),
      firstPersonWeapon(o.firstPersonWeapon),
      firePoint(o.firePoint),
      bullet(o.bullet),
      muzzleFlash(o.muzzleFlash),
      projectile(o.projectile),
      fireAudio(o.fireAudio) {}

void WeaponSync::Awake() {
    on(kSyncMachineGun, &WeaponSync::syncMachineGun);
    on(kSyncShotGun, &WeaponSync::syncShotGun);
    on(kSyncGrenadeLauncher, &WeaponSync::syncGrenadeLauncher);
    on(kSyncKnife, &WeaponSync::syncKnife);
}

void WeaponSync::OnEnable() {
    // A template sets the fields after adding the component, so the first enabling inside a
    // template build is too early; Start and the first replay catch up.
    if (started()) ensureSetUp();
}

void WeaponSync::Start() { ensureSetUp(); }

void WeaponSync::ensureSetUp() {
    if (setUp_) return;
    // Set before the work starts, so a nested call during setUp returns at once.
    setUp_ = true;
    setUp();
}

void WeaponSync::setUp() {
    if (MeshRenderer* f = muzzleFlash.get()) f->setEnabled(false);
    if (AudioSource* source = GetComponent<AudioSource>()) source->playOnAwake = false;
    WeaponScript* w = firstPersonWeapon.get();
    if (!w) return;
    const RemoteShotLook look = w->behaviour().remoteLook(*w);
    // An empty or null entry in the look keeps the value already on the model, so a weapon that
    // names only a projectile leaves bullet and sound as they were.
    if (!look.bullet.empty()) bullet = look.bullet;
    if (!look.projectile.empty()) projectile = look.projectile;
    if (look.fireSound) fireAudio = look.fireSound;
}

bool WeaponSync::accept(const char* what, float value, float most) {
    // Both ends are allowed: with a limit of 90, the values 0 and 90 pass, while 90.5, -1 and NaN
    // do not. When there is no Network the value is still turned down, only without a report.
    if (std::isfinite(value) && value >= 0 && value <= most) return true;
    if (Network* n = Network::of(app()))
        n->refuse(RefusalKind::BadValue, n->currentSender(), what,
                  "value " + std::to_string(value) + " is outside 0 to " + std::to_string(most));
    return false;
}

void WeaponSync::syncMachineGun(float errorAngle) {
    ensureSetUp();
    if (!accept(kSyncMachineGun, errorAngle, kMostSpread)) return;
    // Comes after the check, so a refused message cannot cut off a running flash. The stopped
    // routine never gets to hide the flash; the new routine's flash() does that.
    StopAllCoroutines();
    StartCoroutine(machineGunShot(errorAngle));
}

void WeaponSync::syncShotGun(float fractions) {
    ensureSetUp();
    // A replay makes as many pellets as the weapon itself fires, never more.
    const WeaponScript* w = firstPersonWeapon.get();
    // With a weapon that fires 8 pellets, a message asking for 8 passes and one asking for 9 is
    // refused.
    const float most = w ? static_cast<float>(w->ShotGun.fractions) : kMostPellets;
    if (!accept(kSyncShotGun, fractions, most)) return;
    StopAllCoroutines();
    StartCoroutine(shotGunShot(fractions));
}

void WeaponSync::syncGrenadeLauncher(float initialSpeed) {
    ensureSetUp();
    const WeaponScript* w = firstPersonWeapon.get();
    const float most = w ? static_cast<float>(w->grenadeLauncher.initialSpeed) : kMostGrenadeSpeed;
    if (!accept(kSyncGrenadeLauncher, initialSpeed, most)) return;
    // A grenade shows no flash, so no coroutine is started and a flash from an earlier shot runs
    // to its end.
    grenadeLauncherShot(initialSpeed);
}

// Takes a float like the other three handlers but never reads it, so there is nothing to check.
void WeaponSync::syncKnife(float) {
    ensureSetUp();
    knifeOneHit();
}

void WeaponSync::spawnHarmless(const Quaternion& spread) {
    GameObject* muzzle = firePoint.get();
    if (!muzzle) return;
    Transform& fp = muzzle->transform();
    const Quaternion remembered = fp.rotation();
    // The muzzle itself is turned for a moment so that the bullet is spawned with the spread
    // already in its rotation.
    fp.setRotation(spread * remembered);
    if (GameObject* b = spawnTemplate(app(), bullet, fp.position(), fp.rotation()))
        if (auto* shot = b->GetComponent<Bullet>()) shot->doDamage = false;
    // Without this the next pellet would add its spread to the last one's and the muzzle would
    // drift away from its aim.
    fp.setRotation(remembered);
}

void WeaponSync::playFire() {
    AudioSource* source = GetComponent<AudioSource>();
    if (!source) return;
    source->clip = fireAudio;
    source->Play();
}

void WeaponSync::kick() {
    // The shooter's arms take the shot's kick: the body's "fire" clip, once, over the arms' pose.
    constexpr int kKickLayer = 5;
    auto* clips = GetComponentInParent<Animation>();
    AnimationState* s = clips ? clips->state("fire") : nullptr;
    if (!s) return;
    // The layer must be set before playing, because starting a state stops the others on its
    // layer. On a layer of its own the kick leaves the body's other movement running, and Once
    // makes it end by itself.
    s->layer = kKickLayer;
    s->wrapMode = WrapMode::Once;
    clips->PlayFromStart("fire", 1);
}

Routine WeaponSync::flash() {
    MeshRenderer* f = muzzleFlash.get();
    if (!f) co_return;
    f->setEnabled(true);
    co_await seconds(kFlashTime);
    // Read again after the wait, since the renderer may have gone in the meantime.
    if (MeshRenderer* still = muzzleFlash.get()) still->setEnabled(false);
}

Routine WeaponSync::machineGunShot(float errorAngle) {
    // Each component lies between -1 and 1, so an errorAngle of 2 turns the shot by at most 2
    // degrees about each axis.
    const Vector3 r = app().random().insideUnitSphere();
    spawnHarmless(Quaternion::Euler(r.x * errorAngle, r.y * errorAngle, r.z * errorAngle));
    playFire();
    kick();
    co_await flash();
}

Routine WeaponSync::shotGunShot(float fractions) {
    // The cast drops the fraction: 7.9 gives 7 pellets, and 0.5 gives none, though sound, kick and
    // flash still follow. The value must be finite, which syncShotGun has checked.
    const int pellets = static_cast<int>(fractions);
    const float e = kRemotePelletSpread;
    for (int i = 0; i < pellets; ++i) {
        const Vector3 r = app().random().insideUnitSphere();
        spawnHarmless(Quaternion::Euler(r.x * e, r.y * e, r.z * e));
    }
    playFire();
    kick();
    co_await flash();
}

void WeaponSync::grenadeLauncherShot(float initialSpeed) {
    GameObject* muzzle = firePoint.get();
    if (muzzle) {
        Transform& fp = muzzle->transform();
        if (GameObject* g = spawnTemplate(app(), projectile, fp.position(), fp.rotation())) {
            if (auto* grenade = g->GetComponent<Projectile>()) grenade->isRemote = true;
            // The push follows the grenade's own forward axis and grows with the speed: 20 gives a
            // force of 1000.
            if (auto* body = g->GetComponent<Rigidbody>())
                body->AddForce(g->transform().forward() * initialSpeed * kGrenadeForcePerSpeed, ForceMode::Force);
            // Done in the same call as the spawn, so the grenade is already exempt when physics
            // first moves it out of the thrower's colliders. The c != own test keeps it from being
            // paired with itself.
            if (Collider* own = g->GetComponent<Collider>()) {
                GameObject& thrower = gameObject().root();
                if (Collider* rootCollider = thrower.GetComponent<Collider>()) Physics::IgnoreCollision(*own, *rootCollider);
                for (Collider* c : thrower.GetComponentsInChildren<Collider>(true))
                    if (c != own) Physics::IgnoreCollision(*own, *c);
            }
        }
    }
    playFire();
}

void WeaponSync::knifeOneHit() { playFire(); }

}  // namespace bm
