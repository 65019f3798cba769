/*
 * Sets a slider's value and expresses it as a fraction of its range.
 */
#include "platform/gui/ui/Slider.h"

#include <algorithm>
#include <cmath>

namespace bm {

void Slider::setValue(float v) {
    // Sorting the bounds allows minValue above maxValue, as std::clamp needs lo <= hi.
    float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    v = std::clamp(v, lo, hi);
    if (wholeNumbers) v = std::round(v);
    if (v == value_) return;
    value_ = v;
    onValueChanged.Invoke(v);
}

float Slider::normalizedValue() const {
    return maxValue != minValue ? (value_ - minValue) / (maxValue - minValue) : 0.0f;
}

}  // namespace bm
