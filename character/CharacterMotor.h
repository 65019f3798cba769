#pragma once
// The first-person character motor. The input components write the movement request and the
// jump, sprint, crouch and prone controls each frame; the motor turns them, once per frame in
// Update, into motion of the CharacterController on its object: acceleration towards the
// requested speed, gravity, jumps, sprint, postures (which change the controller's height with
// the feet kept in place) and sliding off ground too steep to stand on.
//
// It answers two messages: "OnLadder" suspends its own movement and gravity (a ladder component
// moves the controller instead), "OffLadder" (a 3-vector) resumes them with that vector as the
// starting velocity.
//
// The one-frame controls (inputJump, inputCrouch, inputProne) are consumed when read, so a
// request counts once even when nobody clears it. canRun is a permission that stays as set:
// weapons set it to true while they are not firing, and anything may set it to false to forbid
// sprinting.
#include "platform/core/Component.h"
#include "platform/math/Vector3.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/Layers.h"

namespace bm {

struct CharacterMotorMovement {
    float maxForwardSpeed = 6.0f;
    float maxSidewaysSpeed = 5.0f;
    float maxBackwardsSpeed = 4.0f;
    float runSpeed = 9.0f;  // sprinting forwards
    float crouchSpeed = 3.0f;
    float proneSpeed = 1.2f;
    float maxGroundAcceleration = 40.0f;
    float maxAirAcceleration = 8.0f;
    float gravity = 20.0f;
    float maxFallSpeed = 30.0f;
    float slideSpeed = 8.0f;  // down ground steeper than the controller's slope limit
    // State, read by others.
    Vector3 velocity;
    CollisionFlags collisionFlags = CollisionNone;
    Vector3 groundNormal = Vector3::up();
};

struct CharacterMotorJumping {
    bool enabled = true;
    float baseHeight = 1.0f;  // apex height of a jump, units
    bool jumping = false;
    double lastStartTime = -1;
};

// Capsule heights per posture; an upright capsule is never shorter than its diameter, so lower
// values act as the diameter.
struct CharacterMotorPosture {
    float standHeight = 2.0f;
    float crouchHeight = 1.4f;
    float proneHeight = 1.0f;
    // How far the view drops below its standing height in each low posture, and how fast it
    // gets there (units per second); the camera bob applies the drop (eyeDrop).
    float crouchEyeDrop = 0.6f;
    float proneEyeDrop = 1.25f;
    float eyeSpeed = 6.0f;
};

class CharacterMotor : public Component {
public:
    // Written by the input components.
    Vector3 inputMoveDirection;  // world space, length 0..1
    bool inputJump = false;
    bool inputRun = false;
    bool inputCrouch = false;  // toggle
    bool inputProne = false;   // toggle
    bool canControl = true;
    bool canRun = true;

    // Read by the rest of the game.
    bool Running = false;
    bool Walking = false;
    bool grounded = false;
    bool crouch = false;
    bool prone = false;
    float eyeDrop = 0;  // the view's current drop below its standing height, eased per frame

    CharacterMotorMovement movement;
    CharacterMotorJumping jumping;
    CharacterMotorPosture posture;
    float walkThreshold = 0.1f;            // horizontal speed above which the player counts as moving
    float ladderExitVelocityScale = 1.0f;  // applied to the vector sent with "OffLadder"
    int collisionMask = Layers::DefaultRaycastLayers;  // what the ground and headroom probes see

    bool onLadder() const { return onLadder_; }
    CharacterController* controller() const { return controller_; }

    void Awake() override;
    void Update() override;

    // Messages.
    void OnLadder();
    void OffLadder(Vector3 startVelocity);

    // The horizontal velocity the current request asks for.
    Vector3 DesiredHorizontalVelocity() const;
    // Whether a capsule of `height` fits where the controller stands (feet kept in place).
    bool HasHeadroom(float height) const;
    // Sets the posture if there is room for it; false when blocked.
    bool SetPosture(bool crouched, bool proned);

private:
    void consumeOneFrameInputs();
    void probeGround();
    float heightFor(bool crouched, bool proned) const;

    CharacterController* controller_ = nullptr;
    float feet_ = -1.0f;  // local height of the capsule's lowest point
    bool onLadder_ = false;
};

}  // namespace bm
