#pragma once
// The keyframed local poses that a clip gives the transforms it moves. Each curve names its
// transform by a "/"-separated path of object names below the animated object ("" is the object
// itself, "Spine/ShoulderR" a descendant), as Transform::Find reads it. A curve may key any of
// position, rotation and scale; a channel without keys leaves that part of the transform alone.
// Sampling is linear between keys (rotations by slerp) and holds the first and last key outside
// them, so a clip's curves never extrapolate.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math/Quaternion.h"
#include "platform/math/Vector3.h"

namespace bm {

template <typename T>
struct Keyframe {
    float time = 0;
    T value{};
};

class ClipCurves {
public:
    struct TransformCurve {
        std::string path;
        std::vector<Keyframe<Vector3>> position;
        std::vector<Keyframe<Quaternion>> rotation;
        std::vector<Keyframe<Vector3>> scale;
    };

    // Adds a key, keeping keys sorted by time; a key at the time of an existing one replaces it.
    ClipCurves& SetPosition(std::string_view path, float time, Vector3 value);
    ClipCurves& SetRotation(std::string_view path, float time, Quaternion value);
    ClipCurves& SetScale(std::string_view path, float time, Vector3 value);

    const std::vector<TransformCurve>& curves() const { return curves_; }
    const TransformCurve* find(std::string_view path) const;
    bool empty() const { return curves_.empty(); }
    // The time of the last key of any channel (0 without keys).
    float duration() const;

    // The channel's value at `time`; nothing when it has no keys.
    static std::optional<Vector3> Sample(const std::vector<Keyframe<Vector3>>& keys, float time);
    static std::optional<Quaternion> Sample(const std::vector<Keyframe<Quaternion>>& keys, float time);

private:
    TransformCurve& curve(std::string_view path);
    std::vector<TransformCurve> curves_;
};

}  // namespace bm
