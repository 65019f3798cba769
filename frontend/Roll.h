#pragma once
// The strip mover of the case-roll strip: each frame it moves its object along its local x axis
// by the roll speed times the frame time. The roll speed is the case screen's static `rollSpeed`
// (units per second, negative = leftwards), kept per App like every static field of the game; the
// case screen (CaseScreen) sets it and this component only reads it.
#include "platform/core/Component.h"

namespace bm {

class App;

class Roll : public Component {
public:
    // The App's roll speed: the case screen's.
    static float& rollSpeed(App& app);

    void Update() override;
};

}  // namespace bm
