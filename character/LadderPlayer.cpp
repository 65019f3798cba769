/*
 * Runs the climb from latch to release. LatchLadder stores the ladder's direction and tells the
 * motor to stand aside, FixedUpdate then moves the controller while latched, and UnlatchLadder
 * clears the state and gives the motor its starting velocity. Both switches go through messages to
 * this object, so they must stay paired.
 */
#include "character/LadderPlayer.h"

#include "character/Ladder.h"
#include "platform/core/App.h"
#include "platform/input/Input.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/Physics.h"
#include "platform/render/Camera.h"

namespace bm {

LadderPlayer::LadderPlayer(const LadderPlayer& other) = default;

void LadderPlayer::Start() {
    if (Camera* cam = Camera::main(app())) mainCamera = &cam->gameObject();
    controller = GetComponent<CharacterController>();
}

void LadderPlayer::LatchLadder(Ladder& ladder) {
    currentLadder = &ladder;
    latchedToLadder = true;
    climbDirection = ladder.ClimbDirection();
    gameObject().SendMessage("OnLadder", {}, SendMessageOptions::RequireReceiver);
    trigger = true;
}

void LadderPlayer::UnlatchLadder() {
    latchedToLadder = false;
    currentLadder = nullptr;
    trigger = false;
    // FixedUpdate computes the new move after letting go, so this sends the one from an earlier
    // step, without climbSpeed applied.
    gameObject().SendMessage("OffLadder", ladderMovement, SendMessageOptions::RequireReceiver);
}

bool LadderPlayer::somethingInFront() const {
    // Without a controller the answer is false, which makes FixedUpdate let go.
    if (!controller) return false;
    const Transform& t = transform();
    const Vector3 bottom = t.position() + controller->center - Vector3::up() * (controller->height / 2);
    const Vector3 top = bottom + Vector3::up() * controller->height;
    // The cast reaches one capsule radius ahead.
    return Physics::CapsuleCast(app(), bottom, top, controller->radius, t.forward(), controller->radius,
                                Physics::DefaultRaycastLayers);
}

void LadderPlayer::FixedUpdate() {
    if (!latchedToLadder) return;
    if (!controller) controller = GetComponent<CharacterController>();
    if (!mainCamera)
        if (Camera* cam = Camera::main(app())) mainCamera = &cam->gameObject();
    if (trigger && !somethingInFront()) UnlatchLadder();
    const Input& in = app().input();
    // Tests latchedToLadder again because the line above may already have let go; otherwise
    // "OffLadder" would be sent twice in one step.
    if (in.GetKey(KeyCode::Space) && latchedToLadder) UnlatchLadder();

    // Normalized so that the distance between the markers does not affect the climbing speed.
    const Vector3 c = climbDirection.normalized();
    const float v = in.GetAxis("Vertical");
    const float h = in.GetAxis("Horizontal");
    const float fy = mainCamera ? mainCamera->transform().forward().y : 0.0f;
    lateralMove = transform().TransformDirection(Vector3(h, 0, 0));
    // With the threshold at -0.4, a view direction with y -0.3 still climbs on forward input,
    // while -0.5 descends; backward input does the opposite.
    const float sign = fy > climbDownThreshold ? 1.0f : -1.0f;
    ladderMovement = c * v * sign + lateralMove;
    // Full forward input at speed 6 and a 0.02 s step moves 0.12 units.
    if (controller) controller->Move(ladderMovement * climbSpeed * app().time().fixedDeltaTime);
}

}  // namespace bm
