/*
 * Builds keyframe curves per path and samples them at a given time. The setters find or create the
 * curve, then insert the key in time order. Sampling and duration() depend on that order, since
 * they take the first and last keys as the ends and sampling searches between them by bisection.
 */
#include "platform/anim/ClipCurves.h"

#include <algorithm>

namespace bm {

namespace {

template <typename T>
void insertKey(std::vector<Keyframe<T>>& keys, float time, T value) {
    auto at = std::lower_bound(keys.begin(), keys.end(), time,
                               [](const Keyframe<T>& k, float t) { return k.time < t; });
    // Only an exactly equal time replaces a key; a tiny difference adds a second key beside it.
    if (at != keys.end() && at->time == time) at->value = value;
    else keys.insert(at, Keyframe<T>{time, value});
}

// The pair of keys around `time` and the fraction between them; both the same key outside.
template <typename T>
std::optional<T> sampleWith(const std::vector<Keyframe<T>>& keys, float time, T (*mix)(T, T, float)) {
    if (keys.empty()) return std::nullopt;
    if (time <= keys.front().time) return keys.front().value;
    if (time >= keys.back().time) return keys.back().value;
    // Here time lies strictly between the end keys, so next is neither the first key nor the end,
    // and prev exists. Keys at 1 and 3 sampled at 1.5 give a fraction of 0.25.
    auto next = std::upper_bound(keys.begin(), keys.end(), time,
                                 [](float t, const Keyframe<T>& k) { return t < k.time; });
    auto prev = next - 1;
    const float span = next->time - prev->time;
    const float f = span > 0 ? (time - prev->time) / span : 0.0f;
    return mix(prev->value, next->value, f);
}

Vector3 mixVector(Vector3 a, Vector3 b, float t) { return Vector3::LerpUnclamped(a, b, t); }
Quaternion mixRotation(Quaternion a, Quaternion b, float t) { return Quaternion::SlerpUnclamped(a, b, t); }

}  // namespace

// The reference holds until another path adds a curve, as the vector may then move its elements.
ClipCurves::TransformCurve& ClipCurves::curve(std::string_view path) {
    for (auto& c : curves_)
        if (c.path == path) return c;
    curves_.push_back(TransformCurve{std::string(path), {}, {}, {}});
    return curves_.back();
}

ClipCurves& ClipCurves::SetPosition(std::string_view path, float time, Vector3 value) {
    insertKey(curve(path).position, time, value);
    return *this;
}

ClipCurves& ClipCurves::SetRotation(std::string_view path, float time, Quaternion value) {
    // Stored at unit length, which slerp expects of the values it blends.
    insertKey(curve(path).rotation, time, Quaternion::Normalize(value));
    return *this;
}

ClipCurves& ClipCurves::SetScale(std::string_view path, float time, Vector3 value) {
    insertKey(curve(path).scale, time, value);
    return *this;
}

const ClipCurves::TransformCurve* ClipCurves::find(std::string_view path) const {
    for (auto& c : curves_)
        if (c.path == path) return &c;
    return nullptr;
}

float ClipCurves::duration() const {
    // Starts at 0, so a clip with keys at negative times alone still gives 0.
    float end = 0;
    for (auto& c : curves_) {
        if (!c.position.empty()) end = std::max(end, c.position.back().time);
        if (!c.rotation.empty()) end = std::max(end, c.rotation.back().time);
        if (!c.scale.empty()) end = std::max(end, c.scale.back().time);
    }
    return end;
}

std::optional<Vector3> ClipCurves::Sample(const std::vector<Keyframe<Vector3>>& keys, float time) {
    return sampleWith<Vector3>(keys, time, &mixVector);
}

std::optional<Quaternion> ClipCurves::Sample(const std::vector<Keyframe<Quaternion>>& keys, float time) {
    return sampleWith<Quaternion>(keys, time, &mixRotation);
}

}  // namespace bm
