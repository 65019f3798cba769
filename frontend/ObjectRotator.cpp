/*
 * Turns its object about the vertical axis; each of the two sliders overwrites the whole local
 * rotation.
 */
#include "frontend/ObjectRotator.h"

#include "platform/core/App.h"
#include "platform/core/Transform.h"
#include "platform/gui/Gui.h"
#include "platform/gui/ui/Slider.h"

namespace bm {

void ObjectRotator::Update() {
    if (Slider* s = rotationSlider.get()) transform().localRotation = Quaternion::Euler(0.0f, s->value(), 0.0f);
}

void ObjectRotator::OnGUI() {
    // The slider keeps no state: the returned angle is passed back in next time.
    currentRoation = gui().HorizontalSlider(Rect(-280.0f, 165.0f, 228.0f, 57.0f), currentRoation, 0.0f, 45.0f);
    transform().localRotation = Quaternion::Euler(0.0f, currentRoation, 0.0f);
}

}  // namespace bm
