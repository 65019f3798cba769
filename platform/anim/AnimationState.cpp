/*
 * Turns a state's running time into the clip time to sample, and keeps the list of transforms the
 * state is limited to.
 */
#include "platform/anim/AnimationState.h"

#include <algorithm>
#include <cmath>

#include "platform/math/Mathf.h"

namespace bm {

// sourceName_ copies the member name_, which is declared earlier and so already holds the moved
// string.
AnimationState::AnimationState(std::string name, std::shared_ptr<const AnimationClip> clip)
    : name_(std::move(name)), clip_(std::move(clip)), sourceName_(name_) {}

float AnimationState::length() const { return clip_ ? clip_->length() : 0.0f; }

float AnimationState::normalizedTime() const {
    const float l = length();
    return l > 0 ? time / l : 0.0f;
}

void AnimationState::setNormalizedTime(float t) { time = t * length(); }

WrapMode AnimationState::effectiveWrapMode() const {
    if (wrapMode != WrapMode::Default) return wrapMode;
    if (clip_ && clip_->wrapMode() != WrapMode::Default) return clip_->wrapMode();
    return WrapMode::Once;
}

float AnimationState::wrappedTime() const {
    const float l = length();
    if (l <= 0) return 0.0f;
    // At length 2 and time 2.5, Loop gives 0.5, PingPong gives 1.5, and Once and ClampForever both
    // hold 2.
    switch (effectiveWrapMode()) {
        case WrapMode::Loop: return Mathf::Repeat(time, l);
        case WrapMode::PingPong: return Mathf::PingPong(time, l);
        default: return Mathf::Clamp(time, 0.0f, l);
    }
}

void AnimationState::AddMixingTransform(Transform& mix, bool recursive) {
    // Adding the same object again replaces its entry, so the new recursive flag wins.
    RemoveMixingTransform(mix);
    mixing_.push_back({Ref<GameObject>(&mix.gameObject()), recursive});
}

void AnimationState::RemoveMixingTransform(Transform& mix) {
    std::erase_if(mixing_, [&](const MixingTransform& m) { return m.object.get() == &mix.gameObject(); });
}

}  // namespace bm
