#include "weapons/Projectile.h"

#include <algorithm>

#include "platform/core/App.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "weapons/ExplosionDamage.h"
#include "weapons/WeaponSpawn.h"

namespace bm {

Projectile::Projectile(const Projectile& other) = default;

void Projectile::Awake() { on("Kill", &Projectile::Kill); }

void Projectile::Start() { Invoke("Kill", destroyDelay > 0 ? destroyDelay : timeOut); }

void Projectile::FixedUpdate() {
    auto* body = GetComponent<Rigidbody>();
    if (!body) return;
    const Vector3 v = body->velocity();
    if (v.magnitude() > 0) transform().setRotation(Quaternion::LookRotation(v));
    sweep(*body);
}

void Projectile::sweep(Rigidbody& body) {
    // The physics step alone lets a small fast grenade pass a thin wall between two steps; the
    // sweep looks along this step's travel first and meets the wall as a contact would.
    const Vector3 v = body.velocity();
    const float step = v.magnitude() * app().time().fixedDeltaTime;
    if (!(step > 0) || exploded_) return;
    const Vector3 dir = v / v.magnitude();
    auto* own = GetComponent<Collider>();
    const float radius = own ? std::max(0.01f, std::min({own->bounds().extents.x, own->bounds().extents.y,
                                                         own->bounds().extents.z}))
                             : 0.05f;
    Vector3 from = transform().position();
    float left = step + radius;
    for (int tries = 0; tries < 4 && left > 0; ++tries) {
        RaycastHit hit;
        if (!Physics::SphereCast(app(), from, radius, dir, hit, left)) return;
        const bool ignored = hit.collider == own || &hit.collider->gameObject().root() == &gameObject().root() ||
                             (own && Physics::GetIgnoreCollision(*own, *hit.collider));
        if (!ignored) {
            const Vector3 at = from + dir * hit.distance;
            contact.point = hit.point;
            contact.normal = hit.normal;
            rotation = Quaternion::FromToRotation(Vector3::up(), hit.normal);
            if (!(destroyDelay > 0)) {
                transform().setPosition(at);
                Kill();
                return;
            }
            // A bouncing grenade stops at the wall and keeps only its motion along it (the
            // physics gives grenades no restitution either).
            transform().setPosition(at);
            body.setVelocity(v - hit.normal * Vector3::Dot(v, hit.normal));
            return;
        }
        const float advance = hit.distance + 2 * radius;
        from += dir * advance;
        left -= advance;
    }
}

void Projectile::OnCollisionEnter(const Collision& collision) {
    if (collision.contacts.empty()) return;
    contact = collision.contacts.front();
    rotation = Quaternion::FromToRotation(Vector3::up(), contact.normal);
    if (!(destroyDelay > 0)) Kill();
}

void Projectile::Kill() {
    // Several contacts in one step (or a contact and the timer) must not burst twice.
    if (exploded_ || isDestroyed()) return;
    exploded_ = true;
    CancelInvoke("Kill");
    if (GameObject* burst = spawnTemplate(app(), explosion, transform().position(),
                                          rotation.value_or(Quaternion::identity())))
        if (auto* e = burst->GetComponent<ExplosionDamage>()) e->isRemote = isRemote;
    auto children = gameObject().children();
    for (auto& child : children) child->transform().SetParent(nullptr, true);
    app().Destroy(gameObject());
    for (auto& o : objectsToDestroy)
        if (o) app().Destroy(*o);
}

}  // namespace bm
