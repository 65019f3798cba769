/*
 * Builds animation clips that are handed out as pointers to const, so holders can share them
 * without changing them. CreateWithCurves goes through Create, so both apply the same limits to
 * length and frame rate.
 */
#include "platform/anim/AnimationClip.h"

#include <algorithm>

#include "platform/anim/ClipCurves.h"

namespace bm {

std::shared_ptr<const AnimationClip> AnimationClip::Create(std::string name, float length, WrapMode wrapMode,
                                                           float frameRate) {
    auto clip = std::shared_ptr<AnimationClip>(new AnimationClip());
    clip->name_ = std::move(name);
    clip->length_ = std::max(0.0f, length);
    clip->wrapMode_ = wrapMode;
    // A rate of 0 or below falls back to 30.
    clip->frameRate_ = frameRate > 0 ? frameRate : 30.0f;
    return clip;
}

std::shared_ptr<const AnimationClip> AnimationClip::CreateWithCurves(std::string name,
                                                                     std::shared_ptr<const ClipCurves> curves,
                                                                     float length, WrapMode wrapMode, float frameRate) {
    // A negative length asks for the curves' own duration, while an explicit 0 is kept.
    if (length < 0) length = curves ? curves->duration() : 0.0f;
    // Casting const away is sound here, as Create made the object non-const and nobody else holds
    // it yet.
    auto clip = std::const_pointer_cast<AnimationClip>(Create(std::move(name), length, wrapMode, frameRate));
    clip->curves_ = std::move(curves);
    return clip;
}

}  // namespace bm
