#pragma once
// Puts what the clip player plays onto the model: each frame it samples the curves of every
// playing state, mixes them per transform and writes the result into the model's transforms, so
// the model moves on screen.
//
// Mixing rules, per transform and per channel (position, rotation, scale):
// - A state counts for a transform when its clip has a curve keying that channel there and the
//   state's mixing transforms (none: the whole model) include it: the mixing transform itself,
//   and with `recursive` every transform below it. So an arm clip with the shoulders as mixing
//   roots drives the arms only, and the legs keep the walk underneath at full weight.
// - Higher layers take their weight first; a layer whose weights add up to more than 1 is
//   normalised; lower layers share what remains; a total below 1 is scaled up to 1 (the clip
//   player's own layer rule, applied to each transform on its own).
// - Rotations are mixed as a weighted, normalised sum of hemisphere-aligned quaternions.
// - Additive states add their change since their clip's first key, scaled by their weight, on
//   top of the mixed result, or, where no other state drives the channel, on top of the pose the
//   transform had when the mixer first met it (so the change never piles up frame after frame).
// - A transform that no playing state drives is left as it is.
//
// The mixer runs in LateUpdate; it must be added after the Animation (components run LateUpdate
// in the order they were added), so that it samples the times the clip player has just advanced
// to. It reads the clip player's state names only through the states themselves, so queued
// copies and cross-fades need nothing extra.
#include <string>
#include <unordered_map>

#include "platform/anim/Pose.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace bm {

class Animation;
class AnimationState;

class AnimationMixer : public Component {
public:
    AnimationMixer() = default;
    AnimationMixer(const AnimationMixer& other);

    // The clip player whose states are mixed; the one on this object when unset at Start.
    Ref<Animation> animation;
    // Write the pose into the transforms each frame (off: compute only, for inspection).
    bool applyPose = true;

    // The pose of the states as they stand now.
    Pose Evaluate();
    // The pose written last frame.
    const Pose& pose() const { return pose_; }

    void Start() override;
    void LateUpdate() override;

private:
    Transform* bone(const std::string& path);
    bool drives(const AnimationState& state, Transform& bone) const;

    struct Bone {
        Ref<GameObject> object;
        Pose::Local rest;  // the local pose when first met
    };
    const Bone* boneEntry(const std::string& path);

    std::unordered_map<std::string, Bone> bones_;
    Pose pose_;
};

}  // namespace bm
