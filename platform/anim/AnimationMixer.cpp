#include "platform/anim/AnimationMixer.h"

#include <algorithm>
#include <functional>
#include <map>
#include <vector>

#include "platform/anim/Animation.h"
#include "platform/anim/ClipCurves.h"
#include "platform/anim/LayerWeights.h"
#include "platform/core/GameObject.h"

namespace bm {

namespace {

template <typename T>
struct Contribution {
    int layer;
    float weight;
    T value;
};

// The clip player's layer rule for one channel of one transform: the share of each contribution.
template <typename T>
std::vector<std::pair<const Contribution<T>*, float>> contributionShares(const std::vector<Contribution<T>>& list) {
    std::vector<const Contribution<T>*> items;
    items.reserve(list.size());
    for (auto& c : list) items.push_back(&c);
    return layerShares(items, [](const Contribution<T>& c) { return c.layer; }, [](const Contribution<T>& c) { return c.weight; });
}

std::optional<Vector3> mixVectors(const std::vector<Contribution<Vector3>>& list) {
    auto shares = contributionShares(list);
    if (shares.empty()) return std::nullopt;
    Vector3 sum = Vector3::zero();
    for (auto& [c, w] : shares) sum = sum + c->value * w;
    return sum;
}

std::optional<Quaternion> mixRotations(const std::vector<Contribution<Quaternion>>& list) {
    auto shares = contributionShares(list);
    if (shares.empty()) return std::nullopt;
    const Quaternion first = shares.front().first->value;
    Quaternion sum(0, 0, 0, 0);
    for (auto& [c, w] : shares) {
        // q and -q are the same rotation; summing them unaligned would cancel out.
        const float sign = Quaternion::Dot(first, c->value) < 0 ? -1.0f : 1.0f;
        sum.x += c->value.x * w * sign;
        sum.y += c->value.y * w * sign;
        sum.z += c->value.z * w * sign;
        sum.w += c->value.w * w * sign;
    }
    return Quaternion::Normalize(sum);
}

struct Additive {
    float weight;
    std::optional<Vector3> position;    // change since the first key
    std::optional<Quaternion> rotation;
    std::optional<Vector3> scale;
};

struct BoneMix {
    std::vector<Contribution<Vector3>> position, scale;
    std::vector<Contribution<Quaternion>> rotation;
    std::vector<Additive> additive;
};

template <typename T>
float firstKeyTime(const std::vector<Keyframe<T>>& keys) {
    return keys.empty() ? 0.0f : keys.front().time;
}

}  // namespace

AnimationMixer::AnimationMixer(const AnimationMixer& other)
    : Component(other), animation(other.animation), applyPose(other.applyPose) {}

void AnimationMixer::Start() {
    if (!animation) animation = GetComponent<Animation>();
}

const AnimationMixer::Bone* AnimationMixer::boneEntry(const std::string& path) {
    Animation* player = animation.get();
    if (!player) return nullptr;
    auto it = bones_.find(path);
    if (it != bones_.end() && it->second.object) return &it->second;
    Transform* t = player->transform().Find(path);
    if (!t) return nullptr;
    Bone& b = bones_[path];
    b.object = &t->gameObject();
    b.rest = Pose::Local{t->localPosition, t->localRotation, t->localScale};
    return &b;
}

Transform* AnimationMixer::bone(const std::string& path) {
    const Bone* b = boneEntry(path);
    return b ? &b->object->transform() : nullptr;
}

bool AnimationMixer::drives(const AnimationState& state, Transform& t) const {
    if (state.mixingTransforms().empty()) return true;
    for (auto& m : state.mixingTransforms()) {
        GameObject* root = m.object.get();
        if (!root) continue;
        if (&root->transform() == &t) return true;
        if (m.recursive && t.IsChildOf(root->transform())) return true;
    }
    return false;
}

Pose AnimationMixer::Evaluate() {
    Pose out;
    Animation* player = animation.get();
    if (!player) return out;

    std::map<std::string, BoneMix> mixes;
    for (AnimationState* s : player->states()) {
        if (!s->enabled || s->weight <= 0 || !s->clip() || !s->clip()->curves()) continue;
        const ClipCurves& curves = *s->clip()->curves();
        const float time = s->wrappedTime();
        for (auto& c : curves.curves()) {
            Transform* t = bone(c.path);
            if (!t || !drives(*s, *t)) continue;
            BoneMix& mix = mixes[c.path];
            auto p = ClipCurves::Sample(c.position, time);
            auto r = ClipCurves::Sample(c.rotation, time);
            auto sc = ClipCurves::Sample(c.scale, time);
            if (s->blendMode == AnimationBlendMode::Additive) {
                Additive a{s->weight, {}, {}, {}};
                if (p) a.position = *p - *ClipCurves::Sample(c.position, firstKeyTime(c.position));
                if (r) a.rotation = *r * Quaternion::Inverse(*ClipCurves::Sample(c.rotation, firstKeyTime(c.rotation)));
                if (sc) a.scale = *sc - *ClipCurves::Sample(c.scale, firstKeyTime(c.scale));
                mix.additive.push_back(a);
                continue;
            }
            if (p) mix.position.push_back({s->layer, s->weight, *p});
            if (r) mix.rotation.push_back({s->layer, s->weight, *r});
            if (sc) mix.scale.push_back({s->layer, s->weight, *sc});
        }
    }

    for (auto& [path, mix] : mixes) {
        Pose::Local local;
        local.position = mixVectors(mix.position);
        local.rotation = mixRotations(mix.rotation);
        local.scale = mixVectors(mix.scale);
        if (!mix.additive.empty()) {
            // Additive changes go on top of the mixed pose, or of the transform's rest pose.
            const Pose::Local& rest = boneEntry(path)->rest;
            for (auto& a : mix.additive) {
                if (a.position) local.position = local.position.value_or(*rest.position) + *a.position * a.weight;
                if (a.rotation)
                    local.rotation = Quaternion::SlerpUnclamped(Quaternion::identity(), *a.rotation, a.weight) *
                                     local.rotation.value_or(*rest.rotation);
                if (a.scale) local.scale = local.scale.value_or(*rest.scale) + *a.scale * a.weight;
            }
        }
        if (local.position || local.rotation || local.scale) out[path] = local;
    }
    return out;
}

void AnimationMixer::LateUpdate() {
    pose_ = Evaluate();
    if (applyPose && animation) pose_.ApplyTo(animation->transform());
}

}  // namespace bm
