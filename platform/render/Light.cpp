#include "platform/render/Light.h"

#include <algorithm>

namespace bm {

float Light::attenuation(float distance) const {
    if (type == LightType::Directional) return 1.0f;
    if (range <= 0.0f || distance >= range) return 0.0f;
    // Smooth falloff that reaches exactly zero at the range, so lights can be culled by range.
    float t = distance / range;
    float edge = std::clamp(1.0f - t * t, 0.0f, 1.0f);
    return edge * edge / (1.0f + 25.0f * t * t);
}

}  // namespace bm
