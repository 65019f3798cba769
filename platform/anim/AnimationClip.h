#pragma once
// A named piece of animation with a length. Clips are immutable once made and shared by every
// player and state that uses them; the curves that pose transforms join them later without
// changing how states play them.
#include <memory>
#include <string>

#include "platform/anim/WrapMode.h"

namespace bm {

class ClipCurves;

class AnimationClip {
public:
    // A clip of `length` seconds (negative lengths count as 0).
    static std::shared_ptr<const AnimationClip> Create(std::string name, float length,
                                                       WrapMode wrapMode = WrapMode::Default, float frameRate = 30.0f);
    // A clip that poses transforms: its length is `curves`' last key unless `length` is given.
    static std::shared_ptr<const AnimationClip> CreateWithCurves(std::string name,
                                                                 std::shared_ptr<const ClipCurves> curves,
                                                                 float length = -1.0f,
                                                                 WrapMode wrapMode = WrapMode::Default,
                                                                 float frameRate = 30.0f);

    const std::string& name() const { return name_; }
    float length() const { return length_; }
    float frameRate() const { return frameRate_; }
    WrapMode wrapMode() const { return wrapMode_; }
    // The transform curves the clip poses; null for a clip that only keeps time.
    const std::shared_ptr<const ClipCurves>& curves() const { return curves_; }

private:
    AnimationClip() = default;
    std::string name_;
    float length_ = 0;
    float frameRate_ = 30;
    WrapMode wrapMode_ = WrapMode::Default;
    std::shared_ptr<const ClipCurves> curves_;
};

}  // namespace bm
