#pragma once
// A moving body made of the solid colliders on its object. Dynamic bodies are moved by the
// simulation and write their pose back to the transform after every step; kinematic bodies follow
// their transform (or MovePosition/MoveRotation) and push dynamic ones without being pushed.
//
// Forces follow the engine rules: Force and Acceleration act over the next step (scaled by the
// step's duration), Impulse and VelocityChange change the velocity at the next step at once;
// Force and Impulse are divided by the mass. Drag slows the velocity by 1 / (1 + dt × drag) per
// step, independent of mass.
#include <cstdint>
#include <memory>
#include <optional>

#include "platform/core/Component.h"
#include "platform/math/Quaternion.h"
#include "platform/math/Vector3.h"

class btRigidBody;

namespace bm {

class PhysicsWorld;
namespace physics_detail {
struct Actor;
}

enum class ForceMode { Force, Acceleration, Impulse, VelocityChange };

class Rigidbody : public Component {
public:
    Rigidbody() = default;
    Rigidbody(const Rigidbody& other);
    ~Rigidbody() override;

    float mass = 1.0f;
    float drag = 0.0f;
    float angularDrag = 0.05f;
    bool useGravity = true;
    bool isKinematic = false;
    bool freezeRotation = false;

    Vector3 velocity() const;
    void setVelocity(const Vector3& v);
    // Radians per second.
    Vector3 angularVelocity() const;
    void setAngularVelocity(const Vector3& w);
    // The body's pose as the simulation sees it.
    Vector3 position() const;
    Quaternion rotation() const;
    // Moves the body to the pose at the next step (kinematic bodies sweep there, pushing others).
    void MovePosition(const Vector3& position);
    void MoveRotation(const Quaternion& rotation);

    void AddForce(const Vector3& force, ForceMode mode = ForceMode::Force);
    void AddRelativeForce(const Vector3& force, ForceMode mode = ForceMode::Force);
    void AddTorque(const Vector3& torque, ForceMode mode = ForceMode::Force);
    void AddForceAtPosition(const Vector3& force, const Vector3& position, ForceMode mode = ForceMode::Force);
    // A push away from `explosionPosition` as engines model it: nothing beyond `explosionRadius`
    // (measured to the nearest point of the body's colliders), falling off linearly to zero at
    // the radius (no fall-off for a radius of 0), directed from a centre lowered by
    // `upwardsModifier` towards the body, so that a positive modifier lifts bodies.
    void AddExplosionForce(float explosionForce, const Vector3& explosionPosition, float explosionRadius,
                           float upwardsModifier = 0.0f, ForceMode mode = ForceMode::Force);

    bool IsSleeping() const;
    void WakeUp();
    void Sleep();

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    friend class PhysicsWorld;

    std::weak_ptr<PhysicsWorld> world_;
    physics_detail::Actor* actor_ = nullptr;
    btRigidBody* body_ = nullptr;  // owned by the actor
    Vector3 velocity_;
    Vector3 angularVelocity_;
    Vector3 pendingDeltaV_;        // applied at the next step
    Vector3 pendingAcceleration_;  // times the step's duration at the next step
    Vector3 pendingDeltaW_;
    Vector3 pendingAngularAcceleration_;
    std::optional<Vector3> movePosition_;
    std::optional<Quaternion> moveRotation_;
    bool sleepRequested_ = false;
    bool dirty_ = false;
    std::size_t index_ = 0;
    // Settings the body was built with, to notice changes.
    float builtMass_ = 0;
    bool builtKinematic_ = false;
    bool builtFreeze_ = false;
};

}  // namespace bm
