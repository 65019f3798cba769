#pragma once
// Sets its object's yaw from a UI slider each frame, and from an immediate-mode slider kept left
// of the visible screen at every GUI pass. The frame step runs before the view is drawn and the
// GUI pass after it, so the picture shows the UI slider's angle.
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace bm {

class Slider;

class ObjectRotator : public Component {
public:
    float rotationMin = 0.0f;
    float rotationMax = 45.0f;
    Ref<Slider> rotationSlider;
    Ref<Slider> powerSlider;
    float currentRoation = 0.0f;  // degrees

    void Update() override;
    void OnGUI() override;
};

}  // namespace bm
