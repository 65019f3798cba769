#include "weapons/Projectile.h"

#include "platform/core/App.h"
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
