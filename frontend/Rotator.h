#pragma once
// Turns its object about its own up axis at a steady speed.
#include "platform/core/Component.h"

namespace bm {

class Rotator : public Component {
public:
    float rotationSpeed = 55.0f;  // degrees per second

    void Update() override;
};

}  // namespace bm
