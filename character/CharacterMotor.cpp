/*
 * Turns one frame's movement request into a move of the CharacterController. Update changes
 * posture, steers the horizontal velocity towards the wanted one, adds jump and gravity, moves the
 * controller and then reads back what really happened. The grounded state and ground normal that
 * steer a frame therefore come from the move before it. On a ladder the motor gives up control and
 * only copies the controller's velocity. Every path through Update clears the one-frame inputs, so
 * a press is acted on at most once.
 */
#include "character/CharacterMotor.h"

#include <algorithm>
#include <cmath>

#include "platform/core/App.h"
#include "platform/core/GameObject.h"
#include "platform/physics/Collider.h"
#include "platform/math/Mathf.h"
#include "platform/physics/Physics.h"

namespace bm {

namespace {
constexpr float kPi = 3.14159265358979f;
constexpr float kSprintForward = 0.1f;  // forward part of the request needed to sprint

// Climbs the parents of the collider that was hit, so colliders on child objects count as the
// character's own.
bool ownedBy(const RaycastHit& hit, const GameObject& root) {
    for (const GameObject* g = &hit.collider->gameObject(); g; g = g->parent())
        if (g == &root) return true;
    return false;
}
}  // namespace

void CharacterMotor::Awake() {
    controller_ = GetComponent<CharacterController>();
    if (!controller_) controller_ = &gameObject().AddComponent<CharacterController>();
    // The scene's controller gives the standing capsule; postures keep its lowest point in place.
    posture.standHeight = controller_->height;
    // Height of the capsule's lowest point in local space: a centre at 0.9 with height 1.8 gives
    // 0. SetPosture places every later centre from it.
    feet_ = controller_->center.y - controller_->height * 0.5f;
    on("OnLadder", &CharacterMotor::OnLadder);
    on("OffLadder", &CharacterMotor::OffLadder);
}

void CharacterMotor::OnLadder() {
    onLadder_ = true;
    movement.velocity = Vector3::zero();
    jumping.jumping = false;
    grounded = Walking = Running = false;
}

void CharacterMotor::OffLadder(Vector3 startVelocity) {
    onLadder_ = false;
    movement.velocity = startVelocity * ladderExitVelocityScale;
}

float CharacterMotor::heightFor(bool crouched, bool proned) const {
    // Prone wins over crouch. The result is at least twice the radius, the shortest a capsule with
    // two round ends can be.
    const float h = proned ? posture.proneHeight : crouched ? posture.crouchHeight : posture.standHeight;
    return controller_ ? std::max(h, 2.0f * controller_->radius) : h;
}

bool CharacterMotor::HasHeadroom(float height) const {
    if (!controller_) return false;
    // Growth in world units: from 1.0 to 1.8 at scale 1 is 0.8. Shrinking needs no sweep.
    const float extra = (height - controller_->height) * std::fabs(transform().lossyScale().y);
    if (extra <= 0) return true;
    // Sweep a slightly thinner sphere up from the top of the capsule by the growth in height.
    const float r = controller_->scaledRadius() * 0.95f;
    RaycastHit hit;
    if (!Physics::SphereCast(app(), controller_->topSphereCenter(), r, Vector3::up(), hit,
                             extra + controller_->skinWidth, collisionMask))
        return true;
    return ownedBy(hit, gameObject());
}

// Changes height, centre and flags together or, when it returns false, none of them. With the feet
// at 0, a height of 1.0 puts the centre at 0.5.
bool CharacterMotor::SetPosture(bool crouched, bool proned) {
    if (!controller_) return false;
    const float h = heightFor(crouched, proned);
    if (h > controller_->height && !HasHeadroom(h)) return false;
    controller_->height = h;
    controller_->center.y = feet_ + h * 0.5f;
    crouch = crouched && !proned;
    prone = proned;
    return true;
}

Vector3 CharacterMotor::DesiredHorizontalVelocity() const {
    Vector3 request(inputMoveDirection.x, 0, inputMoveDirection.z);
    const float amount = std::min(inputMoveDirection.magnitude(), 1.0f);
    if (request.sqrMagnitude() < 1e-8f || amount <= 0) return Vector3::zero();
    request = request.normalized();
    // Speeds form an ellipse: forward or backward speed along the body's Z, sideways along X.
    const Vector3 local = transform().InverseTransformDirection(request);
    const float along = local.z > 0 ? movement.maxForwardSpeed : movement.maxBackwardsSpeed;
    // With 6 forward and 4 sideways, an even diagonal gives hypot(2.83, 4.24), about 5.1.
    float speed = std::hypot(local.x * movement.maxSidewaysSpeed, local.z * along);
    const bool sprint = inputRun && canRun && !crouch && !prone && local.z > kSprintForward;
    // Sprinting can only raise the speed, and by the forward share of the request; the posture
    // limits below can only lower it.
    if (sprint) speed = std::max(speed, movement.runSpeed * local.z);
    if (crouch) speed = std::min(speed, movement.crouchSpeed);
    if (prone) speed = std::min(speed, movement.proneSpeed);
    return request * (speed * amount);
}

void CharacterMotor::probeGround() {
    movement.groundNormal = controller_->groundNormal();
    if (!grounded) return;
    // The capsule's own contact may be an edge; the surface straight below says what we stand on.
    RaycastHit hit;
    // The ray starts at the centre of the lower sphere, so it needs the radius just to reach the
    // ground; the rest allows for a step and the skin.
    const float reach = controller_->scaledRadius() + controller_->stepOffset + controller_->skinWidth;
    if (Physics::Raycast(app(), controller_->bottomSphereCenter(), Vector3::down(), hit, reach, collisionMask) &&
        !ownedBy(hit, gameObject()))
        movement.groundNormal = hit.normal;
}

void CharacterMotor::consumeOneFrameInputs() { inputJump = inputCrouch = inputProne = false; }

void CharacterMotor::Update() {
    const float dt = app().time().deltaTime;
    if (!controller_ || !controller_->isActiveAndEnabled() || dt <= 0) {
        consumeOneFrameInputs();
        return;
    }
    if (onLadder_) {
        // The ladder moves the controller; the motor only reports.
        grounded = Walking = Running = false;
        movement.velocity = controller_->velocity();
        consumeOneFrameInputs();
        return;
    }

    if (canControl) {
        // Prone is looked at first, so it wins when both are pressed. Pressed while prone, it
        // stands the player up, or leaves them crouching if there is no headroom.
        if (inputProne) {
            if (!prone) SetPosture(false, true);
            else if (!SetPosture(false, false)) SetPosture(true, false);
        } else if (inputCrouch) {
            // From standing or prone this crouches; from crouching it tries to stand and changes
            // nothing if the space above is blocked.
            SetPosture(prone || !crouch, false);
        }
    }

    // Without control the wanted velocity is zero, so the player slows down at the usual
    // acceleration instead of stopping dead.
    const Vector3 desired = canControl ? DesiredHorizontalVelocity() : Vector3::zero();
    const Vector3 local = transform().InverseTransformDirection(inputMoveDirection);
    const bool sprint = canControl && inputRun && canRun && !crouch && !prone && local.z > kSprintForward;

    Vector3 horizontal(movement.velocity.x, 0, movement.velocity.z);
    const float accel = grounded ? movement.maxGroundAcceleration : movement.maxAirAcceleration;
    Vector3 target = desired;
    // The y of a unit normal is the cosine of the slope's angle, so a smaller y is steeper. A
    // limit of 45 degrees gives 0.707.
    const float cosLimit = std::cos(controller_->slopeLimit * kPi / 180.0f);
    if (grounded && movement.groundNormal.y < cosLimit) {
        const Vector3 downhill = Vector3::ProjectOnPlane(Vector3::down(), movement.groundNormal).normalized();
        target += Vector3(downhill.x, 0, downhill.z) * movement.slideSpeed;
    }
    horizontal = Vector3::MoveTowards(horizontal, target, accel * dt);

    float vy = movement.velocity.y;
    if (grounded) {
        vy = std::min(vy, 0.0f);
        if (inputJump && canControl && jumping.enabled) {
            if (crouch || prone) {
                // Jumping from a low posture stands the player up first.
                SetPosture(false, false);
            } else if (HasHeadroom(controller_->height + jumping.baseHeight * 0.25f)) {
                // The launch speed that reaches baseHeight under constant gravity: 9.81 and a
                // height of 1 give about 4.43.
                vy = std::sqrt(2.0f * movement.gravity * jumping.baseHeight);
                jumping.jumping = true;
                jumping.lastStartTime = app().time().time;
            }
        }
    }
    // Gravity also acts on the ground, so a grounded frame still moves slightly down and keeps its
    // contact.
    vy = std::max(vy - movement.gravity * dt, -movement.maxFallSpeed);

    const CollisionFlags flags = controller_->Move((horizontal + Vector3::up() * vy) * dt);
    movement.collisionFlags = flags;
    grounded = controller_->isGrounded();
    // The test for falling keeps a jump alive if the controller still reports ground in the frame
    // it starts.
    if (grounded && vy < 0) {
        vy = 0;
        jumping.jumping = false;
    }
    if ((flags & CollidedAbove) && vy > 0) vy = 0;
    const Vector3 actual = controller_->velocity();
    // The horizontal part is what the controller achieved, so running into a wall loses speed; the
    // vertical part stays the motor's own.
    movement.velocity = Vector3(actual.x, vy, actual.z);
    // Has to follow the update of grounded, which decides whether the ray is cast.
    probeGround();

    // Measured from the real motion, so pushing against a wall is not walking. Running implies
    // Walking.
    Walking = Vector3(actual.x, 0, actual.z).magnitude() > walkThreshold;
    Running = sprint && Walking;
    const float drop = prone ? posture.proneEyeDrop : crouch ? posture.crouchEyeDrop : 0.0f;
    eyeDrop = Mathf::MoveTowards(eyeDrop, drop, posture.eyeSpeed * dt);
    consumeOneFrameInputs();
}

}  // namespace bm
