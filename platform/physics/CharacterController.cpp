/*
 * Describes an upright capsule under the object's scale and hands its moves to the physics world.
 * The shape methods use the scale they are given, while the sphere centres and scaled sizes read
 * the transform's current one. SimpleMove keeps a falling speed of its own, restarts it whenever
 * the controller is grounded, and moves through Move.
 */
#include "platform/physics/CharacterController.h"

#include <algorithm>
#include <cmath>

#include "platform/core/App.h"
#include "platform/core/GameObject.h"
#include "platform/physics/PhysicsDetail.h"
#include "platform/physics/PhysicsWorld.h"

namespace bm {

using namespace physics_detail;

float CharacterController::scaledRadius() const {
    const Vector3 s = transform().lossyScale();
    return std::fabs(radius) * std::max(std::fabs(s.x), std::fabs(s.z));
}

float CharacterController::scaledHeight() const { return std::fabs(height * transform().lossyScale().y); }

// Height 2 and radius 0.5 give 0.5; a controller lower than its diameter gives 0 and is a sphere.
static float halfSegment(float h, float r) { return std::max(0.0f, h * 0.5f - r); }

Vector3 CharacterController::bottomSphereCenter() const {
    // The offset runs along world up because the capsule does not turn with the object, though
    // shapePosition does rotate the centre offset.
    return shapePosition() - Vector3::up() * halfSegment(scaledHeight(), scaledRadius());
}

Vector3 CharacterController::topSphereCenter() const {
    return shapePosition() + Vector3::up() * halfSegment(scaledHeight(), scaledRadius());
}

std::unique_ptr<btCollisionShape> CharacterController::makeShape(const Vector3& scale) const {
    const float r = std::max(std::fabs(radius) * std::max(std::fabs(scale.x), std::fabs(scale.z)), 0.001f);
    const float h = std::fabs(height * scale.y);
    return std::make_unique<btCapsuleShape>(r, 2 * halfSegment(h, r));
}

ShapeKey CharacterController::shapeKey() const {
    return ShapeKey{{height, radius, center.x, center.y, center.z, 0, 0, 0}};
}

Vector3 CharacterController::closestPointLocal(const Vector3& p, const Vector3& scale) const {
    const float r = std::fabs(radius) * std::max(std::fabs(scale.x), std::fabs(scale.z));
    const float half = halfSegment(std::fabs(height * scale.y), r);
    const Vector3 onAxis(0, std::clamp(p.y, -half, half), 0);
    const Vector3 v = p - onAxis;
    const float d = v.magnitude();
    return d <= r ? p : onAxis + v / d * r;
}

Bounds CharacterController::localBounds(const Vector3& scale) const {
    const float r = std::fabs(radius) * std::max(std::fabs(scale.x), std::fabs(scale.z));
    // Keeps the bounds in step with the sphere case: height 0.6 with radius 0.5 still fills 1
    // unit.
    const float h = std::max(std::fabs(height * scale.y), 2 * r);
    return Bounds(Vector3::zero(), Vector3(2 * r, h, 2 * r));
}

CollisionFlags CharacterController::Move(const Vector3& motion) {
    auto w = registeredWorld();
    // A controller that is unregistered or inactive stays where it is and reports no contact.
    if (!w || !isActiveAndEnabled()) {
        app().log().warning("CharacterController.Move called on inactive controller " + gameObject().name());
        return CollisionNone;
    }
    return w->moveController(*this, motion, app().time().deltaTime);
}

bool CharacterController::SimpleMove(const Vector3& speed) {
    const float dt = app().time().deltaTime;
    auto w = registeredWorld();
    // Only the strength of gravity's y is used, so the pull is downward whatever its sign.
    const float g = w ? std::fabs(w->gravity().y) : 9.81f;
    if (grounded_) fallSpeed_ = 0;
    // Gravity is added even right after the reset, so a grounded controller still presses down and
    // can meet the ground again. With 9.81 and a dt of 0.02 the speed becomes 0.1962 and the step
    // down about 0.004.
    fallSpeed_ += g * dt;
    Move(Vector3(speed.x, -fallSpeed_, speed.z) * dt);
    return grounded_;
}

}  // namespace bm
