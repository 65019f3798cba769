#pragma once
// The 3D physics world of one App (Bullet underneath): the registered colliders and bodies, the
// fixed step with its trigger and collision callbacks, and the queries.
//
// Step (called after every FixedUpdate of a fixed step):
//   1. colliders whose shape, scale or trigger flag changed are rebuilt; static colliders,
//      triggers, controllers and kinematic bodies take their transform's pose; dynamic bodies
//      that game code moved are teleported; drag and the pending forces are applied;
//   2. the simulation advances by the fixed step;
//   3. dynamic bodies write their pose to their transform;
//   4. OnTriggerExit, OnTriggerEnter, then OnCollisionEnter are called on every enabled component
//      of both objects, once per new pair.
// A trigger pair needs a rigid body or a character controller on at least one side (a static
// trigger does not notice the static floor). Disabling or destroying a collider drops its pairs
// without exit calls.
//
// Queries see the world as of the last step, plus colliders added since; they skip triggers
// unless asked (see QueryTriggerInteraction.h). Casts and rays ignore the colliders they start
// inside of.
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "platform/math/Quaternion.h"
#include "platform/math/Vector3.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/Layers.h"
#include "platform/physics/QueryTriggerInteraction.h"
#include "platform/physics/RaycastHit.h"

namespace bm {

class Collider;
class Rigidbody;
class BoxCollider2D;

class PhysicsWorld : public std::enable_shared_from_this<PhysicsWorld> {
public:
    static constexpr float kInfinity = std::numeric_limits<float>::infinity();
    // Rays and casts of unlimited length are cut here to keep Bullet's arithmetic finite.
    static constexpr float kMaxQueryDistance = 100000.0f;

    PhysicsWorld();
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    Vector3 gravity() const { return gravity_; }
    void setGravity(const Vector3& g) { gravity_ = g; }
    bool queriesHitTriggers = false;

    // Registration, called by the components.
    void add(Collider& c);
    void remove(Collider& c);
    void add(Rigidbody& b);
    void remove(Rigidbody& b);
    void add(BoxCollider2D& c);
    void remove(BoxCollider2D& c);
    const std::vector<BoxCollider2D*>& colliders2D() const { return colliders2D_; }

    void step(float dt);
    // Brings every pose and shape up to date now (the step does this itself).
    void syncTransforms();
    // Drops the colliders and bodies of objects that do not survive a scene load.
    void dropScene();

    void IgnoreCollision(Collider& a, Collider& b, bool ignore = true);
    bool GetIgnoreCollision(const Collider& a, const Collider& b) const;
    void IgnoreLayerCollision(int layer1, int layer2, bool ignore = true);
    bool GetIgnoreLayerCollision(int layer1, int layer2) const;

    // Nearest hit along the ray.
    bool Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit, float maxDistance = kInfinity,
                 int layerMask = Layers::DefaultRaycastLayers,
                 QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    // Every collider along the ray, nearest first, one hit each.
    std::vector<RaycastHit> RaycastAll(const Vector3& origin, const Vector3& direction, float maxDistance = kInfinity,
                                       int layerMask = Layers::DefaultRaycastLayers,
                                       QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    // A sphere of `radius` swept from `origin`.
    bool SphereCast(const Vector3& origin, float radius, const Vector3& direction, RaycastHit& hit,
                    float maxDistance = kInfinity, int layerMask = Layers::DefaultRaycastLayers,
                    QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    // A capsule whose end spheres are centred at point1 and point2, swept along `direction`.
    bool CapsuleCast(const Vector3& point1, const Vector3& point2, float radius, const Vector3& direction,
                     RaycastHit& hit, float maxDistance = kInfinity, int layerMask = Layers::DefaultRaycastLayers,
                     QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    // Every collider touching or inside the sphere.
    std::vector<Collider*> OverlapSphere(const Vector3& position, float radius,
                                         int layerMask = Layers::AllLayers,
                                         QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    bool CheckSphere(const Vector3& position, float radius, int layerMask = Layers::DefaultRaycastLayers,
                     QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);

    // Used by CharacterController::Move.
    CollisionFlags moveController(CharacterController& cc, const Vector3& motion, float dt);

    std::size_t colliderCount() const { return colliders_.size(); }
    std::size_t bodyCount() const { return bodies_.size(); }

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
    Vector3 gravity_{0.0f, -9.81f, 0.0f};
    std::vector<Collider*> colliders_;
    std::vector<Rigidbody*> bodies_;
    std::vector<BoxCollider2D*> colliders2D_;
    std::uint64_t nextId_ = 1;
    std::uint32_t layerIgnore_[32] = {};  // bit j of entry i: layers i and j do not collide
};

}  // namespace bm
