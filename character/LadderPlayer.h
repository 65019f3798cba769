#pragma once
// On the player's root: latched onto a ladder, it suspends the motor ("OnLadder") and moves the
// character controller itself each fixed step: forward/back input (engine keyboard axes) climbs
// along the ladder, up when the view is level or raised and down when it looks below
// climbDownThreshold, sideways input moves along the player's right. It lets go ("OffLadder" with
// the last move) on Space or when a capsule cast finds nothing in front of the player; the step
// that lets go still moves once.
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/math/Vector3.h"

namespace bm {

class CharacterController;
class Ladder;

class LadderPlayer : public Component {
public:
    LadderPlayer() = default;
    // Out of line: the references' types are complete only in the source file.
    LadderPlayer(const LadderPlayer& other);

    float climbSpeed = 6;
    float climbDownThreshold = -0.4f;
    Vector3 climbDirection = Vector3::zero();
    Vector3 lateralMove = Vector3::zero();
    Vector3 ladderMovement = Vector3::zero();
    Ref<Ladder> currentLadder;
    bool latchedToLadder = false;
    bool inLandingPad = false;
    Ref<GameObject> mainCamera;
    Ref<CharacterController> controller;
    bool trigger = false;

    void LatchLadder(Ladder& ladder);
    void UnlatchLadder();
    // True when something stands in front of the player's capsule.
    bool somethingInFront() const;

    void Start() override;
    void FixedUpdate() override;
};

}  // namespace bm
