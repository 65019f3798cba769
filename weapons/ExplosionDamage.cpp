#include "weapons/ExplosionDamage.h"

#include "platform/core/App.h"
#include "platform/math/Mathf.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"

namespace bm {

void ExplosionDamage::Start() {
    const Vector3 p = transform().position();
    const float r = explosionRadius;
    for (Collider* c : Physics::OverlapSphere(app(), p, r)) {
        const float dist = Vector3::Distance(p, c->ClosestPointOnBounds(p));
        const float f = r > 0 ? Mathf::Clamp01(dist / r) : 1.0f;
        if (!isRemote) c->gameObject().SendMessageUpwards("ApplyDamage", (1.0f - f) * explosionDamage);
    }
    for (Collider* c : Physics::OverlapSphere(app(), p, r))
        if (auto* body = c->gameObject().GetComponent<Rigidbody>())
            body->AddExplosionForce(explosionPower, p, r, kUpwardsModifier);
    app().Destroy(gameObject(), explosionTimeout);
}

}  // namespace bm
