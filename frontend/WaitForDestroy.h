#pragma once
// Destroys its object `lifeTime` seconds after it was created.
#include "platform/core/Component.h"

namespace bm {

class WaitForDestroy : public Component {
public:
    float lifeTime = 2.0f;

    void Awake() override;
};

}  // namespace bm
