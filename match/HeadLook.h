#pragma once
// Aims the head of a third-person model at the character's look target, after the model's clips
// have posed it (add it after the clip player and its mixer on the model's object). Only remote
// copies need it: the owner's copy removes it at set-up, and its object carries the model's clip
// player either way.
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace bm {

class HeadLook : public Component {
public:
    Ref<GameObject> head;    // the bone that turns
    Ref<GameObject> target;  // the point looked at
    float weight = 1.0f;     // 0: the clip's head pose; 1: straight at the target

    void LateUpdate() override;
};

}  // namespace bm
