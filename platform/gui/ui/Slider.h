#pragma once
// A horizontal slider: pressing or dragging on it sets the value from the pointer; each change runs
// onValueChanged with the new value.
#include "platform/core/Component.h"
#include "platform/gui/ui/UiEvent.h"

namespace bm {

class Slider : public Component {
public:
    float minValue = 0.0f;
    float maxValue = 1.0f;
    bool wholeNumbers = false;
    bool interactable = true;
    UiEvent<float> onValueChanged;

    float value() const { return value_; }
    // Clamped (and rounded with wholeNumbers); runs onValueChanged when the value changes.
    void setValue(float v);
    float normalizedValue() const;

private:
    float value_ = 0.0f;
};

}  // namespace bm
