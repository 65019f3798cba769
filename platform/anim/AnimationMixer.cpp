/*
 * Samples the curves of a clip player's enabled, weighted states and blends them into local poses
 * per transform. LateUpdate calls mix, which works in two passes: the first walks the states and
 * gathers their sampled values by bone, the second turns those lists into one local pose per bone.
 * A bone is an index into bones_, shared by the path lookup and the per-clip cache in Frame, so
 * both are dropped together when the player changes. Evaluate runs the same mix without writing to
 * transforms.
 */
#include "platform/anim/AnimationMixer.h"

#include <optional>
#include <unordered_map>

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

// The clip player's layer rule for one channel of one transform, in storage kept between calls.
template <typename T>
struct Shares {
    std::vector<const Contribution<T>*> items;
    std::vector<std::pair<const Contribution<T>*, float>> shares;

    // The result is overwritten by the next call. Position and scale go through the same
    // Shares<Vector3>, so each sum is finished before the next channel starts.
    const std::vector<std::pair<const Contribution<T>*, float>>& of(const std::vector<Contribution<T>>& list) {
        items.clear();
        for (auto& c : list) items.push_back(&c);
        // With weight 0.25 on layer 1 and 0.5 on layer 0, layer 1 takes 0.25 and layer 0 takes 0.5
        // of the remaining 0.75, which is 0.375; the total 0.625 is scaled up to 1, giving 0.4 and
        // 0.6.
        layerSharesInto(items.data(), items.size(), [](const Contribution<T>& c) { return c.layer; },
                        [](const Contribution<T>& c) { return c.weight; }, shares);
        return shares;
    }
};

std::optional<Vector3> mixVectors(Shares<Vector3>& scratch, const std::vector<Contribution<Vector3>>& list) {
    if (list.empty()) return std::nullopt;
    auto& shares = scratch.of(list);
    if (shares.empty()) return std::nullopt;
    Vector3 sum = Vector3::zero();
    for (auto& [c, w] : shares) sum = sum + c->value * w;
    return sum;
}

std::optional<Quaternion> mixRotations(Shares<Quaternion>& scratch, const std::vector<Contribution<Quaternion>>& list) {
    if (list.empty()) return std::nullopt;
    auto& shares = scratch.of(list);
    if (shares.empty()) return std::nullopt;
    // Shares come highest layer first, so the top contribution sets the hemisphere the others are
    // aligned to.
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
    bool used = false;
    Transform* transform = nullptr;

    void clear() {
        position.clear();
        scale.clear();
        rotation.clear();
        additive.clear();
        used = false;
    }
};

template <typename T>
float firstKeyTime(const std::vector<Keyframe<T>>& keys) {
    return keys.empty() ? 0.0f : keys.front().time;
}

}  // namespace

struct AnimationMixer::Frame {
    // The bone of each curve of a clip's curves (-1: none yet); the curves are held so that their
    // address stays theirs.
    struct ClipBones {
        std::shared_ptr<const ClipCurves> curves;
        std::vector<int> bones;
    };
    std::vector<ClipBones> clips;
    std::unordered_map<const ClipCurves*, std::size_t> clipIndex;
    std::vector<BoneMix> mixes;  // by bone
    std::vector<int> used;       // the bones mixed this frame, in the order first met
    Shares<Vector3> vectors;
    Shares<Quaternion> rotations;

    ClipBones& bonesOf(const std::shared_ptr<const ClipCurves>& curves) {
        auto [at, fresh] = clipIndex.try_emplace(curves.get(), clips.size());
        if (fresh) clips.push_back(ClipBones{curves, std::vector<int>(curves->curves().size(), -1)});
        return clips[at->second];
    }
    // Drops the bone indexes alone; mixes can stay, because the end of a mix leaves its entries
    // emptied and unused.
    void clear() {
        clips.clear();
        clipIndex.clear();
    }
};

AnimationMixer::AnimationMixer() : frame_(std::make_unique<Frame>()) {}

AnimationMixer::AnimationMixer(const AnimationMixer& other)
    : Component(other), animation(other.animation), applyPose(other.applyPose), frame_(std::make_unique<Frame>()) {}

AnimationMixer::~AnimationMixer() = default;

void AnimationMixer::Start() {
    if (!animation) animation = GetComponent<Animation>();
}

// A missing path is not recorded, so the next call searches again and can find an object added
// later.
int AnimationMixer::boneOf(const std::string& path) {
    if (auto it = boneIndex_.find(path); it != boneIndex_.end()) return it->second;
    Transform* t = player_->transform().Find(path);
    if (!t) return -1;
    const int index = static_cast<int>(bones_.size());
    bones_.push_back(Bone{path, nullptr, nullptr, {}});
    meet(bones_.back(), *t);
    boneIndex_.emplace(path, index);
    return index;
}

// Captures the rest pose before this mix writes to the transform; additive changes use it as their
// base where nothing else drives a channel.
void AnimationMixer::meet(Bone& b, Transform& t) {
    b.object = std::static_pointer_cast<GameObject>(t.gameObject().shared_from_this());
    b.transform = &t;
    b.rest = Pose::Local{t.localPosition, t.localRotation, t.localScale};
}

// For a living bone the destroyed flag is read at most once per mix; later calls in the same mix
// return early through seenIn.
Transform* AnimationMixer::live(int index) {
    Bone& b = bones_[static_cast<std::size_t>(index)];
    if (b.seenIn == mixes_) return b.transform;
    if (b.object && !b.object->isDestroyed()) {
        b.seenIn = mixes_;
        return b.transform;
    }
    // Its object is gone: the transform the path names now, met afresh.
    b.object.reset();
    b.transform = nullptr;
    if (Transform* t = player_->transform().Find(b.path)) {
        meet(b, *t);
        b.seenIn = mixes_;
    }
    return b.transform;
}

// A state whose listed roots have all gone drives nothing, since the list itself is still not
// empty.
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

void AnimationMixer::mix(std::vector<Mixed>& out) {
    out.clear();
    Animation* player = animation.get();
    if (!player) return;
    if (player != player_) {
        // Another clip player: its paths name other transforms.
        player_ = player;
        bones_.clear();
        boneIndex_.clear();
        frame_->clear();
    }
    // Nothing is destroyed during a mix: a bone found alive once in it stays alive to its end.
    if (++mixes_ == 0) {
        // A seenIn of 0 means not yet seen, so the counter skips 0 on overflow and the old marks
        // are wiped; otherwise a bone could pass as alive on a mark left by a much earlier mix.
        for (Bone& b : bones_) b.seenIn = 0;
        mixes_ = 1;
    }
    Frame& f = *frame_;
    for (AnimationState* s : player->states()) {
        if (!s->enabled || s->weight <= 0 || !s->clip() || !s->clip()->curves()) continue;
        const auto& curvesPtr = s->clip()->curves();
        const ClipCurves& curves = *curvesPtr;
        Frame::ClipBones& found = f.bonesOf(curvesPtr);
        const float time = s->wrappedTime();
        for (std::size_t i = 0; i < curves.curves().size(); ++i) {
            const ClipCurves::TransformCurve& c = curves.curves()[i];
            int& bone = found.bones[i];
            // The index is cached per curve, but -1 is not final: the path is tried again on the
            // next mix.
            if (bone < 0) bone = boneOf(c.path);
            if (bone < 0) continue;
            Transform* t = live(bone);
            if (!t || !drives(*s, *t)) continue;
            // boneOf may just have added a bone, so the storage grows before the reference below
            // is taken.
            if (f.mixes.size() < bones_.size()) f.mixes.resize(bones_.size());
            BoneMix& mix = f.mixes[static_cast<std::size_t>(bone)];
            if (!mix.used) {
                mix.used = true;
                mix.transform = t;
                f.used.push_back(bone);
            }
            auto p = ClipCurves::Sample(c.position, time);
            auto r = ClipCurves::Sample(c.rotation, time);
            auto sc = ClipCurves::Sample(c.scale, time);
            if (s->blendMode == AnimationBlendMode::Additive) {
                Additive a{s->weight, {}, {}, {}};
                // A sampled value means the channel has keys, so the sample at its first key has a
                // value too. Keys of 2 at the start and 5 now give a change of 3.
                if (p) a.position = *p - *ClipCurves::Sample(c.position, firstKeyTime(c.position));
                // The change goes on the left, so applying it at full weight to the first key's
                // rotation gives back the current one.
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

    for (int bone : f.used) {
        BoneMix& mix = f.mixes[static_cast<std::size_t>(bone)];
        Pose::Local local;
        local.position = mixVectors(f.vectors, mix.position);
        local.rotation = mixRotations(f.rotations, mix.rotation);
        local.scale = mixVectors(f.vectors, mix.scale);
        if (!mix.additive.empty()) {
            // Additive changes go on top of the mixed pose, or of the transform's rest pose.
            const Pose::Local& rest = bones_[static_cast<std::size_t>(bone)].rest;
            for (auto& a : mix.additive) {
                // The rest pose serves only the first additive state of an otherwise undriven
                // channel; later ones build on that result. A rest of 1 with changes of 3 at
                // weight 0.5 and 2 at weight 1 gives 1 + 1.5 + 2 = 4.5.
                if (a.position) local.position = local.position.value_or(*rest.position) + *a.position * a.weight;
                if (a.rotation)
                    local.rotation = Quaternion::SlerpUnclamped(Quaternion::identity(), *a.rotation, a.weight) *
                                     local.rotation.value_or(*rest.rotation);
                if (a.scale) local.scale = local.scale.value_or(*rest.scale) + *a.scale * a.weight;
            }
        }
        if (local.position || local.rotation || local.scale) out.push_back(Mixed{bone, mix.transform, local});
        // Without this, the values gathered now would be mixed in again the next time the bone is
        // used.
        mix.clear();
    }
    f.used.clear();
}

Pose AnimationMixer::poseOf(const std::vector<Mixed>& mixed) const {
    Pose pose;
    for (const Mixed& m : mixed) pose[bones_[static_cast<std::size_t>(m.bone)].path] = m.local;
    return pose;
}

// Writes no transform, yet it can meet new bones and so record their rest pose at the time of the
// call.
Pose AnimationMixer::Evaluate() {
    std::vector<Mixed> mixed;
    mix(mixed);
    return poseOf(mixed);
}

const Pose& AnimationMixer::pose() const {
    if (poseStale_) {
        pose_ = poseOf(written_);
        poseStale_ = false;
    }
    return pose_;
}

void AnimationMixer::LateUpdate() {
    mix(written_);
    poseStale_ = true;
    if (!applyPose) return;
    for (const Mixed& m : written_) {
        if (m.local.position) m.transform->localPosition = *m.local.position;
        if (m.local.rotation) m.transform->localRotation = *m.local.rotation;
        if (m.local.scale) m.transform->localScale = *m.local.scale;
    }
}

}  // namespace bm
