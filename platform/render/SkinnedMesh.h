#pragma once
// Smooth skinning of a mesh on a skeleton of transforms. The skin holds the mesh in its bind pose,
// up to four bone influences per vertex and each bone's inverse bind matrix (from the skin
// renderer's own space to the bone's space at bind time). Each frame the scene renderer asks every
// enabled skin to deform: the vertices and normals of the MeshRenderer on the same object are
// rewritten from the bones' current world poses, so whatever posed the bones (clips, the head
// look, a ragdoll's physics) shows on the mesh. Skinning happens only where something is drawn.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/math/Matrix4x4.h"
#include "platform/render/Mesh.h"

namespace bm {

class GameObject;

struct SkinData {
    std::shared_ptr<const Mesh> bindMesh;
    // Per vertex: bone indices into `boneNames` and their weights (summing to 1).
    std::vector<std::array<std::uint8_t, 4>> joints;
    std::vector<std::array<float, 4>> weights;
    std::vector<std::string> boneNames;      // the skeleton's bones, parents before children
    std::vector<int> parents;                // index of each bone's parent, -1 for the root
    std::vector<Matrix4x4> bindPoses;        // each bone's pose in the skin's space at bind time
    std::vector<Matrix4x4> inverseBindPoses;

    // Empty when the skin is sound; otherwise what is wrong with it (counts that disagree, a
    // bone index out of range, weights that are not finite or do not add up, a parent after its
    // child).
    std::string validate() const;
};

class SkinnedMesh : public Component {
public:
    std::shared_ptr<const SkinData> skin;
    std::vector<Ref<GameObject>> bones;  // one per skin bone, in the skin's order

    // Rewrites the renderer's mesh from the bones' poses. A skin that does not fit its bones
    // (a bone gone, counts that differ) leaves the mesh as it was.
    void deform();
    void Start() override;

private:
    std::shared_ptr<Mesh> target_;
};

}  // namespace bm
