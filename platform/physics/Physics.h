/*
 * Gives game code static functions for ray casts, sweeps, overlap tests and collision settings;
 * the struct itself holds no state. A function that needs a world takes the App or reaches it
 * through a collider, and the constants taken from Layers and PhysicsWorld serve as default
 * arguments.
 */
#pragma once
// The engine-style query functions over an App's physics world (the world is installed on first
// use). See PhysicsWorld.h for what queries see.
#include <vector>

#include "platform/physics/Layers.h"
#include "platform/physics/PhysicsWorld.h"

namespace bm {

class App;

struct Physics {
    static constexpr int IgnoreRaycastLayer = Layers::IgnoreRaycast;
    static constexpr int DefaultRaycastLayers = Layers::DefaultRaycastLayers;
    static constexpr int AllLayers = Layers::AllLayers;
    static constexpr float Infinity = PhysicsWorld::kInfinity;
    using QTI = QueryTriggerInteraction;

    static PhysicsWorld& world(App& app);

    static Vector3 gravity(App& app);
    static void setGravity(App& app, const Vector3& g);

    // The direction need not have unit length. The hit is written only when the result is true, so
    // after a miss it still holds whatever the caller had in it.
    static bool Raycast(App& app, const Vector3& origin, const Vector3& direction, RaycastHit& hit,
                        float maxDistance = Infinity, int layerMask = DefaultRaycastLayers, QTI q = QTI::UseGlobal);
    static bool Raycast(App& app, const Vector3& origin, const Vector3& direction, float maxDistance = Infinity,
                        int layerMask = DefaultRaycastLayers, QTI q = QTI::UseGlobal);
    // Gives one hit per collider, nearest first, and an empty list when nothing is hit.
    static std::vector<RaycastHit> RaycastAll(App& app, const Vector3& origin, const Vector3& direction,
                                              float maxDistance = Infinity, int layerMask = DefaultRaycastLayers,
                                              QTI q = QTI::UseGlobal);
    static bool Linecast(App& app, const Vector3& start, const Vector3& end, RaycastHit& hit,
                         int layerMask = DefaultRaycastLayers, QTI q = QTI::UseGlobal);
    static bool SphereCast(App& app, const Vector3& origin, float radius, const Vector3& direction, RaycastHit& hit,
                           float maxDistance = Infinity, int layerMask = DefaultRaycastLayers, QTI q = QTI::UseGlobal);
    // The two points are the centres of the end spheres, so points 2 apart with radius 0.5 make a
    // capsule 3 long.
    static bool CapsuleCast(App& app, const Vector3& point1, const Vector3& point2, float radius,
                            const Vector3& direction, RaycastHit& hit, float maxDistance = Infinity,
                            int layerMask = DefaultRaycastLayers, QTI q = QTI::UseGlobal);
    static bool CapsuleCast(App& app, const Vector3& point1, const Vector3& point2, float radius,
                            const Vector3& direction, float maxDistance = Infinity,
                            int layerMask = DefaultRaycastLayers, QTI q = QTI::UseGlobal);
    // The default mask differs from the casts and CheckSphere: colliders on the Ignore Raycast
    // layer are found as well.
    static std::vector<Collider*> OverlapSphere(App& app, const Vector3& position, float radius,
                                                int layerMask = AllLayers, QTI q = QTI::UseGlobal);
    static bool CheckSphere(App& app, const Vector3& position, float radius, int layerMask = DefaultRaycastLayers,
                            QTI q = QTI::UseGlobal);
    // The point of the collider nearest to `point`.
    static Vector3 ClosestPoint(const Vector3& point, const Collider& collider);

    // The setting is stored with the two colliders and is dropped when either of them leaves the
    // world.
    static void IgnoreCollision(Collider& a, Collider& b, bool ignore = true);
    static bool GetIgnoreCollision(const Collider& a, const Collider& b);
    static void IgnoreLayerCollision(App& app, int layer1, int layer2, bool ignore = true);
    static bool GetIgnoreLayerCollision(App& app, int layer1, int layer2);
    // Call this after moving a collider's transform when a query in the same frame must see the
    // new place. Queries pick up newly added colliders by themselves, but not moved ones.
    static void SyncTransforms(App& app);
};

}  // namespace bm
