/*
 * Samples a clip's curves into a pose keyed by path, and writes such a pose into the transforms
 * found below a root.
 */
#include "platform/anim/Pose.h"

#include "platform/anim/ClipCurves.h"
#include "platform/core/Transform.h"

namespace bm {

const Pose::Local* Pose::find(std::string_view path) const {
    auto it = bones_.find(path);
    return it == bones_.end() ? nullptr : &it->second;
}

int Pose::ApplyTo(Transform& root) const {
    int written = 0;
    for (auto& [path, local] : bones_) {
        Transform* t = root.Find(path);
        if (!t) continue;
        if (local.position) t->localPosition = *local.position;
        if (local.rotation) t->localRotation = *local.rotation;
        if (local.scale) t->localScale = *local.scale;
        // Counts a transform that was found even when its entry sets no channel.
        ++written;
    }
    return written;
}

Pose Pose::Sample(const ClipCurves& curves, float time) {
    Pose pose;
    for (auto& c : curves.curves()) {
        // A curve without keys still gets an entry, with its channels unset.
        Local& l = pose[c.path];
        l.position = ClipCurves::Sample(c.position, time);
        l.rotation = ClipCurves::Sample(c.rotation, time);
        l.scale = ClipCurves::Sample(c.scale, time);
    }
    return pose;
}

}  // namespace bm
