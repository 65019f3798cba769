#pragma once
// The layout of the case-roll strip: lays the strip's active children side by side along its
// local x axis (child i at i x spacing), and mirrors the strip's and the tiles' local positions
// into their UI rectangles so the drawn strip is where the line checker's 2D ray looks. It runs
// in Update and LateUpdate; put it on the strip object before the case screen's component in the
// scene, so tiles made by an opening are placed before the screen's first roll step.
#include "platform/core/Component.h"

namespace bm {

class RollStripLayout : public Component {
public:
    float spacing = 160.0f;

    void Update() override { Arrange(); }
    void LateUpdate() override { Arrange(); }
    void Arrange();
};

}  // namespace bm
