#include "weapons/ExplosionDamage.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/core/App.h"
#include "platform/math/Mathf.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"

namespace bm {

namespace {

// Whether nothing but `target`'s own hierarchy stands between the burst and `point`.
bool inSight(App& app, const Vector3& from, const Vector3& point, const GameObject& target) {
    const Vector3 d = point - from;
    const float length = d.magnitude();
    if (length < 1e-4f) return true;
    for (const RaycastHit& hit : Physics::RaycastAll(app, from, d / length, length - 1e-3f))
        if (&hit.collider->gameObject().root() != &target) return false;
    return true;
}

}  // namespace

void ExplosionDamage::Start() {
    const Vector3 p = transform().position();
    const float r = explosionRadius;
    // One message per body (the colliders under one root object), from its nearest collider that
    // the burst can see: a player with three hit colliders in range is hurt once, and one behind
    // a wall not at all.
    std::vector<std::pair<GameObject*, std::pair<Collider*, float>>> bodies;
    for (Collider* c : Physics::OverlapSphere(app(), p, r)) {
        GameObject* root = &c->gameObject().root();
        if (!inSight(app(), p, c->ClosestPoint(p), *root)) continue;
        const float dist = Vector3::Distance(p, c->ClosestPointOnBounds(p));
        auto it = std::find_if(bodies.begin(), bodies.end(), [&](const auto& b) { return b.first == root; });
        if (it == bodies.end()) bodies.push_back({root, {c, dist}});
        else if (dist < it->second.second) it->second = {c, dist};
    }
    if (!isRemote)
        for (const auto& [root, nearest] : bodies) {
            const float f = r > 0 ? Mathf::Clamp01(nearest.second / r) : 1.0f;
            nearest.first->gameObject().SendMessageUpwards("ApplyDamage", (1.0f - f) * explosionDamage);
        }
    for (Collider* c : Physics::OverlapSphere(app(), p, r))
        if (auto* body = c->gameObject().GetComponent<Rigidbody>())
            body->AddExplosionForce(explosionPower, p, r, kUpwardsModifier);
    app().Destroy(gameObject(), explosionTimeout);
}

}  // namespace bm
