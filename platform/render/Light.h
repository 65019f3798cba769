#pragma once
// A light of the scene. A directional light shines along its object's forward axis from infinitely
// far away; a point light falls off to nothing at `range` from its object. Disabling the component
// (or its object) turns the light off, which is how a muzzle flash blinks.
#include "platform/core/Component.h"
#include "platform/math/Color.h"

namespace bm {

enum class LightType { Directional, Point };
enum class LightShadows { None, Hard, Soft };

class Light : public Component {
public:
    Light() = default;
    explicit Light(LightType t) : type(t) {}

    LightType type = LightType::Directional;
    Color color = Color::white();
    float intensity = 1.0f;
    float range = 10.0f;
    LightShadows shadows = LightShadows::None;

    // The light reaching a point at `distance` from a point light, 0..1 (1 for directional lights).
    float attenuation(float distance) const;
};

}  // namespace bm
