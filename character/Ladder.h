#pragma once
// A ladder: a trigger volume with markers at its foot and top. A collider whose root object is
// tagged "Player" entering it latches that root's LadderPlayer onto this ladder.
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/math/Vector3.h"

namespace bm {

class Ladder : public Component {
public:
    Ladder() = default;
    // Out of line: the references' types are complete only in the source file.
    Ladder(const Ladder& other);

    Ref<GameObject> ladderBottom;
    Ref<GameObject> ladderTop;
    Vector3 climbDirection = Vector3::zero();  // top minus foot, fixed at first activation

    // Also fixes the direction when a player latches on before the ladder's first frame.
    Vector3 ClimbDirection();

    void Start() override;
    void OnTriggerEnter(Collider& other) override;

private:
    void fixDirection();
    bool fixed_ = false;
};

}  // namespace bm
