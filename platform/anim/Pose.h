#pragma once
// The local pose of some transforms of a model, by path below the model's animated object (see
// ClipCurves for paths). A channel that is not set leaves that part of the transform as it is,
// so a pose of the arms alone never moves the legs.
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/math/Quaternion.h"
#include "platform/math/Vector3.h"

namespace bm {

class ClipCurves;
class Transform;

class Pose {
public:
    struct Local {
        std::optional<Vector3> position;
        std::optional<Quaternion> rotation;
        std::optional<Vector3> scale;
    };

    Local& operator[](std::string_view path) { return bones_[std::string(path)]; }
    const Local* find(std::string_view path) const;
    const std::map<std::string, Local, std::less<>>& bones() const { return bones_; }
    bool empty() const { return bones_.empty(); }
    void clear() { bones_.clear(); }

    // Writes the set channels into the transforms found at the paths below `root`; paths that name
    // no transform are skipped. Returns the number of transforms written.
    int ApplyTo(Transform& root) const;

    // One clip's curves at `time`.
    static Pose Sample(const ClipCurves& curves, float time);

private:
    std::map<std::string, Local, std::less<>> bones_;
};

}  // namespace bm
