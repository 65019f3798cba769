/*
 * Answers 2D ray and point queries by testing the registered box colliders one after another, with
 * no broadphase. RaycastAll does the work and Raycast takes its first hit, so both agree on what
 * counts as a hit and which is nearest.
 */
#include "platform/physics/Physics2D.h"

#include <algorithm>

#include "platform/core/App.h"
#include "platform/core/GameObject.h"
#include "platform/physics/BoxCollider2D.h"
#include "platform/physics/PhysicsSystem.h"

namespace bm {

namespace {
// Kept in the App's state, so each App has its own setting.
struct Physics2DSettings {
    bool queriesHitTriggers = true;
};

bool eligible(App& app, const BoxCollider2D& c, int layerMask) {
    if (!Layers::inMask(c.gameObject().layer(), layerMask)) return false;
    return !c.isTrigger || app.state<Physics2DSettings>().queriesHitTriggers;
}
}  // namespace

bool Physics2D::queriesHitTriggers(App& app) { return app.state<Physics2DSettings>().queriesHitTriggers; }
void Physics2D::setQueriesHitTriggers(App& app, bool on) { app.state<Physics2DSettings>().queriesHitTriggers = on; }

std::vector<RaycastHit2D> Physics2D::RaycastAll(App& app, Vector2 origin, Vector2 direction, float distance,
                                                int layerMask) {
    std::vector<RaycastHit2D> out;
    const Vector2 dir = direction.normalized();
    // Written as a negation so that a NaN distance is turned away along with negative ones.
    if (dir == Vector2::zero() || !(distance >= 0)) return out;
    for (BoxCollider2D* c : installPhysics(app).colliders2D()) {
        if (!eligible(app, *c, layerMask)) continue;
        float enter = 0;
        Vector2 normal;
        if (!c->intersectRay(origin, dir, enter, normal) || enter > distance) continue;
        RaycastHit2D h;
        h.collider = c;
        h.point = origin + dir * enter;
        h.normal = normal;
        h.distance = enter;
        // With distance 10 and a hit at 2.5 the fraction is 0.25. An endless ray has no meaningful
        // fraction and reports 0; the small floor avoids dividing zero by zero.
        h.fraction = distance < Infinity ? enter / std::max(distance, 1e-30f) : 0.0f;
        out.push_back(h);
    }
    // Nearest first; equal distances keep registration order so results are repeatable.
    std::stable_sort(out.begin(), out.end(), [](const RaycastHit2D& a, const RaycastHit2D& b) { return a.distance < b.distance; });
    return out;
}

RaycastHit2D Physics2D::Raycast(App& app, Vector2 origin, Vector2 direction, float distance, int layerMask) {
    auto hits = RaycastAll(app, origin, direction, distance, layerMask);
    return hits.empty() ? RaycastHit2D{} : hits.front();
}

// Returns the first match in list order, which says nothing about depth when boxes overlap.
BoxCollider2D* Physics2D::OverlapPoint(App& app, Vector2 point, int layerMask) {
    for (BoxCollider2D* c : installPhysics(app).colliders2D())
        if (eligible(app, *c, layerMask) && c->OverlapPoint(point)) return c;
    return nullptr;
}

}  // namespace bm
