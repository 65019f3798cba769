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
//
// A clip's paths are looked up once, the first time the clip plays here: the mixer keeps the
// transform each path named then and writes to it from then on. A path that named nothing is
// looked up again each frame, and so is one whose object was destroyed.
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/anim/Pose.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace bm {

class Animation;
class AnimationState;

class AnimationMixer : public Component {
public:
    AnimationMixer();
    AnimationMixer(const AnimationMixer& other);
    ~AnimationMixer() override;

    // The clip player whose states are mixed; the one on this object when unset at Start.
    Ref<Animation> animation;
    // Write the pose into the transforms each frame (off: compute only, for inspection).
    bool applyPose = true;

    // The pose of the states as they stand now.
    Pose Evaluate();
    // The pose written last frame.
    const Pose& pose() const;

    void Start() override;
    void LateUpdate() override;

private:
    // What one frame mixed for one transform: its bone, its transform then and its local pose.
    struct Mixed {
        int bone;
        Transform* transform;
        Pose::Local local;
    };
    struct Bone {
        std::string path;
        // Held, so that asking whether it was destroyed is a look at its flag; let go once it is.
        std::shared_ptr<GameObject> object;
        Transform* transform = nullptr;
        Pose::Local rest;  // the local pose when first met
        unsigned seenIn = 0;  // the mix that last found it alive
    };
    void meet(Bone& bone, Transform& t);
    // The bone of a path, found below the clip player's object: its index, or -1 when the path
    // names nothing (now).
    int boneOf(const std::string& path);
    // The bone's transform; null when its object is gone and the path names nothing now.
    Transform* live(int bone);
    bool drives(const AnimationState& state, Transform& bone) const;
    void mix(std::vector<Mixed>& out);
    Pose poseOf(const std::vector<Mixed>& mixed) const;

    struct Frame;  // what a frame's mixing works in, kept between frames
    std::unique_ptr<Frame> frame_;
    Animation* player_ = nullptr;  // the player the bones were found under
    unsigned mixes_ = 0;           // counts the mixes
    std::vector<Bone> bones_;
    std::unordered_map<std::string, int> boneIndex_;
    std::vector<Mixed> written_;  // the pose written last frame
    mutable Pose pose_;
    mutable bool poseStale_ = false;
};

}  // namespace bm
