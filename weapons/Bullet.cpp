/*
 * Flies a shot by casting rays along its path instead of relying on collisions. Start fixes the
 * velocity and lifetime from the spawned pose; Update then advances newPos, tests the path,
 * handles a hit and only afterwards moves the object and its streak. hasHit ends all this, so a
 * shot takes effect at most once.
 */
#include "weapons/Bullet.h"

#include <algorithm>

#include "platform/core/App.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"

namespace bm {

void Bullet::Start() {
    newPos = oldPos = start_ = transform().position();
    velocity = transform().forward() * static_cast<float>(speed);
    app().Destroy(gameObject(), life);
}

bool Bullet::cast(const Vector3& from, const Vector3& to, RaycastHit& hit) {
    const Vector3 d = to - from;
    const float length = d.magnitude();
    // The length test comes first, so two equal points count as no hit and are never divided by
    // zero.
    return length > 0 && Physics::Raycast(app(), from, d / length, hit, length, Physics::DefaultRaycastLayers);
}

void Bullet::Update() {
    if (hasHit) return;
    newPos += velocity * app().time().deltaTime;
    RaycastHit hit;
    // The first test runs from the shooter's eye to the muzzle, then on along the flight.
    bool hitSomething = false;
    if (shotFrom) {
        hitSomething = cast(*shotFrom, oldPos, hit);
        shotFrom.reset();
    }
    // Skipped when the stretch from the eye already hit something, since that obstacle comes
    // before the muzzle.
    if (!hitSomething) hitSomething = cast(oldPos, newPos, hit);
    if (hitSomething) {
        newPos = hit.point;
        hasHit = true;
        const Quaternion r = Quaternion::FromToRotation(Vector3::up(), hit.normal);
        if (hit.rigidbody) hit.rigidbody->AddForce(transform().forward() * static_cast<float>(impactForce), ForceMode::Impulse);
        GameObject& target = hit.collider->gameObject();
        if (impactHoles)
            for (const std::string& mark : impactObjects)
                if (mark == target.tag()) app().InstantiateTemplate(mark, hit.point, r);
        if (!target.CompareTag("Player") && doDamage) target.SendMessageUpwards("ApplyDamage", damage);
        app().Destroy(gameObject(), 1.0);
    }
    // Read before the object moves, so oldPos lags one frame behind. At speed 500 and 0.02 s per
    // frame a step is 10 units, and from the second frame on each ray covers 20.
    oldPos = transform().position();
    transform().setPosition(newPos);
    showTracer();
}

void Bullet::showTracer() {
    GameObject* streak = tracer.get();
    if (!streak) return;
    // The streak trails the shot, never reaching back past the muzzle, and goes with the hit.
    const float length = std::min(tracerLength, Vector3::Distance(start_, newPos));
    streak->SetActive(!hasHit && length > 0.05f);
    // Centred half its length back: a streak 3 long sits at -1.5, keeping its front at the shot.
    streak->transform().localPosition = Vector3(0, 0, -length / 2);
    Vector3 scale = streak->transform().localScale;
    scale.z = length;
    streak->transform().localScale = scale;
}

}  // namespace bm
