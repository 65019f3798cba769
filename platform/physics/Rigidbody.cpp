/*
 * Gives game code a body whose state lives in two places: the Bullet body while one is built, and
 * the component's own fields or the transform otherwise. Getters prefer the Bullet body, and
 * velocity setters write both. Forces, torques and pose targets only collect in members that wait
 * for the next step. Enabling registers with the world; every way out unregisters through a weak
 * pointer.
 */
#include "platform/physics/Rigidbody.h"

#include <algorithm>
#include <limits>

#include "platform/core/App.h"
#include "platform/core/GameObject.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsDetail.h"
#include "platform/physics/PhysicsSystem.h"

namespace bm {

using namespace physics_detail;

// Velocities go through the getters because the fields can lag behind a simulated source. The
// Bullet body, registration and pending forces are not copied.
Rigidbody::Rigidbody(const Rigidbody& o)
    : Component(o), mass(o.mass), drag(o.drag), angularDrag(o.angularDrag), useGravity(o.useGravity),
      isKinematic(o.isKinematic), freezeRotation(o.freezeRotation), velocity_(o.velocity()),
      angularVelocity_(o.angularVelocity()) {}

Rigidbody::~Rigidbody() {
    // The lock fails once the world is gone, so a body may outlive it.
    if (auto w = world_.lock()) w->remove(*this);
}

void Rigidbody::OnEnable() { installPhysics(app()).add(*this); }
void Rigidbody::OnDisable() {
    if (auto w = world_.lock()) w->remove(*this);
}
void Rigidbody::OnDestroy() {
    if (auto w = world_.lock()) w->remove(*this);
}

Vector3 Rigidbody::velocity() const { return body_ ? fromBt(body_->getLinearVelocity()) : velocity_; }

void Rigidbody::setVelocity(const Vector3& v) {
    velocity_ = v;
    if (body_) {
        body_->setLinearVelocity(toBt(v));
        // Bullet does not move a sleeping body, so a new velocity must also wake it.
        body_->activate(true);
    }
}

Vector3 Rigidbody::angularVelocity() const { return body_ ? fromBt(body_->getAngularVelocity()) : angularVelocity_; }

void Rigidbody::setAngularVelocity(const Vector3& w) {
    angularVelocity_ = w;
    if (body_) {
        body_->setAngularVelocity(toBt(w));
        body_->activate(true);
    }
}

Vector3 Rigidbody::position() const {
    return body_ ? fromBt(body_->getWorldTransform().getOrigin()) : transform().position();
}

Quaternion Rigidbody::rotation() const {
    return body_ ? fromBt(body_->getWorldTransform().getRotation()) : transform().rotation();
}

void Rigidbody::MovePosition(const Vector3& p) { movePosition_ = p; }
void Rigidbody::MoveRotation(const Quaternion& q) { moveRotation_ = q; }

// Keeps the divisions finite for a zero or negative mass.
static float safeMass(float m) { return std::max(m, 1e-6f); }

void Rigidbody::AddForce(const Vector3& f, ForceMode mode) {
    switch (mode) {
        // With mass 2, a Force of 10 adds 5 to the acceleration, while an Impulse of 10 adds 5 to
        // the velocity change.
        case ForceMode::Force: pendingAcceleration_ += f / safeMass(mass); break;
        case ForceMode::Acceleration: pendingAcceleration_ += f; break;
        case ForceMode::Impulse: pendingDeltaV_ += f / safeMass(mass); break;
        case ForceMode::VelocityChange: pendingDeltaV_ += f; break;
    }
}

void Rigidbody::AddRelativeForce(const Vector3& f, ForceMode mode) { AddForce(transform().rotation() * f, mode); }

void Rigidbody::AddTorque(const Vector3& torque, ForceMode mode) {
    // Torques go through the inverse inertia of the built body; without one, the body is treated
    // as a unit sphere of its mass.
    Vector3 angular = torque;
    // The fallback inertia is 0.4 × mass × 0.5²: for mass 1 that is 0.1, so a torque of 1 becomes
    // 10. The other two modes skip inertia.
    if (mode == ForceMode::Force || mode == ForceMode::Impulse) {
        if (body_) angular = fromBt(body_->getInvInertiaTensorWorld() * toBt(torque));
        else angular = torque / (0.4f * safeMass(mass) * 0.25f);
    }
    if (mode == ForceMode::Force || mode == ForceMode::Acceleration) pendingAngularAcceleration_ += angular;
    else pendingDeltaW_ += angular;
}

void Rigidbody::AddForceAtPosition(const Vector3& force, const Vector3& at, ForceMode mode) {
    AddForce(force, mode);
    // A force whose line passes through the body's position yields no torque.
    AddTorque(Vector3::Cross(at - position(), force), mode);
}

void Rigidbody::AddExplosionForce(float explosionForce, const Vector3& explosionPosition, float explosionRadius,
                                  float upwardsModifier, ForceMode mode) {
    const Vector3 com = position();
    float distance = std::numeric_limits<float>::max();
    for (Collider* c : gameObject().GetComponents<Collider>())
        if (c->enabled() && !c->isTrigger)
            distance = std::min(distance, (c->ClosestPoint(explosionPosition) - explosionPosition).magnitude());
    // No enabled solid collider was found, so measure to the body's position instead.
    if (distance == std::numeric_limits<float>::max()) distance = (com - explosionPosition).magnitude();
    if (explosionRadius > 0 && distance > explosionRadius) return;
    // Radius 10 and distance 4 leave 0.6 of the force.
    const float falloff = explosionRadius > 0 ? 1.0f - distance / explosionRadius : 1.0f;
    // The lowered centre only tilts the direction; distance and fall-off use the real position.
    const Vector3 apparentCentre = explosionPosition - Vector3::up() * upwardsModifier;
    Vector3 dir = (com - apparentCentre).normalized();
    if (dir == Vector3::zero()) dir = Vector3::up();
    AddForce(dir * (explosionForce * falloff), mode);
}

// Without a built body this is false, even after Sleep.
bool Rigidbody::IsSleeping() const { return body_ && !body_->isActive(); }

void Rigidbody::WakeUp() {
    sleepRequested_ = false;
    if (body_) body_->activate(true);
}

void Rigidbody::Sleep() {
    sleepRequested_ = true;
    if (body_) {
        // Velocities are cleared first so that a later wake-up does not resume the old motion.
        body_->setLinearVelocity(btVector3(0, 0, 0));
        body_->setAngularVelocity(btVector3(0, 0, 0));
        body_->setActivationState(ISLAND_SLEEPING);
    }
}

}  // namespace bm
