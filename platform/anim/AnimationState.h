#pragma once
// One clip as a player plays it: its own time, speed, wrap mode, blend weight, layer and enabled
// flag. Time keeps running past the clip's length for looping and clamped states; wrappedTime()
// is the clip time that a pose is sampled at. The mixing transforms limit the state to parts of
// the animated hierarchy (none: all of it), so an upper-body clip can mix over a walk.
#include <memory>
#include <string>
#include <vector>

#include "platform/anim/AnimationClip.h"
#include "platform/anim/WrapMode.h"
#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"

namespace bm {

enum class AnimationBlendMode { Blend, Additive };

class AnimationState {
public:
    struct MixingTransform {
        Ref<GameObject> object;
        bool recursive = true;
    };

    AnimationState(std::string name, std::shared_ptr<const AnimationClip> clip);

    const std::string& name() const { return name_; }
    const std::shared_ptr<const AnimationClip>& clip() const { return clip_; }
    // The clip's length in seconds (0 without a clip).
    float length() const;

    float speed = 1.0f;
    WrapMode wrapMode = WrapMode::Default;
    float time = 0.0f;
    float weight = 0.0f;
    bool enabled = false;
    int layer = 0;
    AnimationBlendMode blendMode = AnimationBlendMode::Blend;

    float normalizedTime() const;
    void setNormalizedTime(float t);
    // The mode in force: the state's own, else the clip's, else Once.
    WrapMode effectiveWrapMode() const;
    // The clip time the state stands at after wrapping.
    float wrappedTime() const;

    void AddMixingTransform(Transform& mix, bool recursive = true);
    void RemoveMixingTransform(Transform& mix);
    const std::vector<MixingTransform>& mixingTransforms() const { return mixing_; }

    // A copy that PlayQueued made; it is removed once it stops.
    bool isQueuedClone() const { return queuedClone_; }
    // The state a queued copy was made from.
    const std::string& sourceName() const { return sourceName_; }
    bool fading() const { return fading_; }

private:
    friend class Animation;

    std::string name_;
    std::shared_ptr<const AnimationClip> clip_;
    std::vector<MixingTransform> mixing_;
    bool queuedClone_ = false;
    std::string sourceName_;
    bool fading_ = false;
    float fadeTarget_ = 0.0f;
    float fadeSpeed_ = 0.0f;  // weight per second
    bool stopWhenFaded_ = false;
};

}  // namespace bm
