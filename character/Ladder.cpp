/*
 * Works out the climb direction once from its two markers and hands itself to the climber that
 * enters its trigger.
 */
#include "character/Ladder.h"

#include "character/LadderPlayer.h"
#include "platform/core/GameObject.h"
#include "platform/physics/Collider.h"

namespace bm {

Ladder::Ladder(const Ladder& other) = default;

void Ladder::fixDirection() {
    if (fixed_) return;
    // Set even when a marker is absent: climbDirection then keeps its present value and is not
    // computed later.
    fixed_ = true;
    if (ladderBottom && ladderTop)
        climbDirection = ladderTop->transform().position() - ladderBottom->transform().position();
}

void Ladder::Start() { fixDirection(); }

Vector3 Ladder::ClimbDirection() {
    fixDirection();
    return climbDirection;
}

void Ladder::OnTriggerEnter(Collider& other) {
    // The collider may sit on a child object, so the tag and the climber are looked up on its
    // root.
    GameObject& root = other.gameObject().root();
    if (!root.CompareTag("Player")) return;
    if (auto* climber = root.GetComponent<LadderPlayer>()) climber->LatchLadder(*this);
}

}  // namespace bm
