/*
 * Forwards the static query functions to the physics world of an App. Most calls are a lookup
 * through world followed by the method of the same name. The rest adapt their arguments first: a
 * line becomes a ray with a length, an overload without a hit result supplies a throwaway one, and
 * the calls that take colliders find the App through the collider.
 */
#include "platform/physics/Physics.h"

#include "platform/core/App.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsSystem.h"

namespace bm {

// Installs the physics system if the App has none, so a query made before any collider exists
// still has a world to ask.
PhysicsWorld& Physics::world(App& app) { return installPhysics(app); }

Vector3 Physics::gravity(App& app) { return world(app).gravity(); }
void Physics::setGravity(App& app, const Vector3& g) { world(app).setGravity(g); }

bool Physics::Raycast(App& app, const Vector3& origin, const Vector3& direction, RaycastHit& hit, float maxDistance,
                      int layerMask, QTI q) {
    return world(app).Raycast(origin, direction, hit, maxDistance, layerMask, q);
}

bool Physics::Raycast(App& app, const Vector3& origin, const Vector3& direction, float maxDistance, int layerMask,
                      QTI q) {
    // The world always wants somewhere to write the hit; this caller only asks whether there was
    // one.
    RaycastHit ignored;
    return world(app).Raycast(origin, direction, ignored, maxDistance, layerMask, q);
}

std::vector<RaycastHit> Physics::RaycastAll(App& app, const Vector3& origin, const Vector3& direction,
                                            float maxDistance, int layerMask, QTI q) {
    return world(app).RaycastAll(origin, direction, maxDistance, layerMask, q);
}

bool Physics::Linecast(App& app, const Vector3& start, const Vector3& end, RaycastHit& hit, int layerMask, QTI q) {
    // The world normalizes the direction, so the length has to travel separately as the maximum
    // distance. From (0,0,0) to (3,4,0) this casts at most 5 units. Equal end points give a zero
    // direction and so no hit.
    const Vector3 d = end - start;
    return world(app).Raycast(start, d, hit, d.magnitude(), layerMask, q);
}

bool Physics::SphereCast(App& app, const Vector3& origin, float radius, const Vector3& direction, RaycastHit& hit,
                         float maxDistance, int layerMask, QTI q) {
    return world(app).SphereCast(origin, radius, direction, hit, maxDistance, layerMask, q);
}

bool Physics::CapsuleCast(App& app, const Vector3& p1, const Vector3& p2, float radius, const Vector3& direction,
                          RaycastHit& hit, float maxDistance, int layerMask, QTI q) {
    return world(app).CapsuleCast(p1, p2, radius, direction, hit, maxDistance, layerMask, q);
}

bool Physics::CapsuleCast(App& app, const Vector3& p1, const Vector3& p2, float radius, const Vector3& direction,
                          float maxDistance, int layerMask, QTI q) {
    RaycastHit ignored;
    return world(app).CapsuleCast(p1, p2, radius, direction, ignored, maxDistance, layerMask, q);
}

std::vector<Collider*> Physics::OverlapSphere(App& app, const Vector3& position, float radius, int layerMask, QTI q) {
    return world(app).OverlapSphere(position, radius, layerMask, q);
}

bool Physics::CheckSphere(App& app, const Vector3& position, float radius, int layerMask, QTI q) {
    return world(app).CheckSphere(position, radius, layerMask, q);
}

// Needs no App, since the collider works out the answer from its own shape and pose.
Vector3 Physics::ClosestPoint(const Vector3& point, const Collider& collider) { return collider.ClosestPoint(point); }

void Physics::IgnoreCollision(Collider& a, Collider& b, bool ignore) {
    // The world is taken from the first collider, so both colliders should belong to the same App.
    world(a.app()).IgnoreCollision(a, b, ignore);
}

bool Physics::GetIgnoreCollision(const Collider& a, const Collider& b) {
    return world(a.app()).GetIgnoreCollision(a, b);
}

void Physics::IgnoreLayerCollision(App& app, int l1, int l2, bool ignore) { world(app).IgnoreLayerCollision(l1, l2, ignore); }

bool Physics::GetIgnoreLayerCollision(App& app, int l1, int l2) { return world(app).GetIgnoreLayerCollision(l1, l2); }

void Physics::SyncTransforms(App& app) { world(app).syncTransforms(); }

}  // namespace bm
