/*
 * Deforms a mesh by blending bone matrices: each vertex becomes the weighted sum of its bind
 * position as moved by up to four bones. Start checks the skin and drops it if it is unsound, and
 * deform relies on that check when it indexes parents, joints and weights. deform first builds one
 * matrix per bone, then writes positions and normals into a mesh of its own that it places on the
 * MeshRenderer. The shared bind mesh is only read, so each pass starts from the bind pose and
 * errors do not build up.
 */
#include "platform/render/SkinnedMesh.h"

#include <cmath>

#include "platform/core/App.h"
#include "platform/core/GameObject.h"
#include "platform/render/MeshRenderer.h"

namespace bm {

std::string SkinData::validate() const {
    if (!bindMesh) return "no mesh";
    const std::size_t n = bindMesh->vertices.size();
    if (joints.size() != n || weights.size() != n) return "influences do not match the vertex count";
    if (bindMesh->normals.size() != n) return "normals do not match the vertex count";
    const std::size_t bones = boneNames.size();
    if (bones == 0 || bones > 255) return "bone count out of range";
    if (parents.size() != bones || inverseBindPoses.size() != bones || bindPoses.size() != bones)
        return "bone arrays differ in length";
    // Bone 2 may name -1, 0 or 1 as its parent, and bone 0 only -1. deform needs this order
    // because it reads the parent's world matrix while filling the bone's own.
    for (std::size_t b = 0; b < bones; ++b)
        if (parents[b] >= static_cast<int>(b) || parents[b] < -1) return "bone " + boneNames[b] + " comes before its parent";
    for (std::size_t v = 0; v < n; ++v) {
        float sum = 0;
        for (int k = 0; k < 4; ++k) {
            const float w = weights[v][static_cast<std::size_t>(k)];
            // NaN compares false with everything, so `w < 0` alone would let it through.
            if (!std::isfinite(w) || w < 0) return "vertex " + std::to_string(v) + " has a bad weight";
            // A slot of zero weight may hold any index, since deform skips it.
            if (w > 0 && joints[v][static_cast<std::size_t>(k)] >= bones)
                return "vertex " + std::to_string(v) + " names a bone that does not exist";
            sum += w;
        }
        // The tolerance allows for rounding: a sum of 0.9995 passes, 0.998 does not.
        if (std::fabs(sum - 1.0f) > 1e-3f) return "weights of vertex " + std::to_string(v) + " do not add up to 1";
    }
    return {};
}

void SkinnedMesh::Start() {
    if (!skin) return;
    if (const std::string why = skin->validate(); !why.empty()) {
        app().log().error("skin on " + gameObject().name() + " refused: " + why);
        // Releases only this component's reference; deform then returns at its first test.
        skin.reset();
    }
}

void SkinnedMesh::deform() {
    if (!skin || !skin->bindMesh || bones.size() != skin->boneNames.size()) return;
    auto* renderer = GetComponent<MeshRenderer>();
    if (!renderer) return;
    const Mesh& bind = *skin->bindMesh;
    // Built once. Texture coordinates and triangles are copied here only, as deforming changes
    // just positions and normals.
    if (!target_) {
        target_ = std::make_shared<Mesh>();
        target_->vertices = bind.vertices;
        target_->normals = bind.normals;
        target_->uv = bind.uv;
        target_->triangles = bind.triangles;
    }
    if (renderer->mesh != target_) renderer->mesh = target_;

    // Bone matrices in this object's space.
    const Matrix4x4 toLocal = transform().worldToLocalMatrix();
    // Parents come before their children, so a bone whose object hangs under its parent bone's
    // takes the parent's world matrix times its own local one, not a walk up the whole chain.
    std::vector<Matrix4x4> world(bones.size()), m(bones.size());
    for (std::size_t b = 0; b < bones.size(); ++b) {
        GameObject* bone = bones[b].get();
        // Leaves before any vertex is written, so the mesh keeps its last complete pose.
        if (!bone) return;
        const Transform& t = bone->transform();
        const int parent = skin->parents[b];
        if (parent >= 0 && static_cast<std::size_t>(parent) < b && t.parent() == &bones[static_cast<std::size_t>(parent)]->transform())
            world[b] = world[static_cast<std::size_t>(parent)] * Matrix4x4::TRS(t.localPosition, t.localRotation, t.localScale);
        else
            world[b] = t.localToWorldMatrix();
        // Read from right to left: bind space to bone space, to world, to this object's space. A
        // bone standing as it did at bind time gives the identity, which leaves its vertices in
        // place.
        m[b] = toLocal * world[b] * skin->inverseBindPoses[b];
    }
    const std::size_t n = bind.vertices.size();
    // target_ keeps the size of the bind mesh it was built from, so a skin with another vertex
    // count stops here instead of writing out of range.
    if (target_->vertices.size() != n || skin->joints.size() != n) return;
    for (std::size_t v = 0; v < n; ++v) {
        Vector3 p = Vector3::zero(), nn = Vector3::zero();
        for (std::size_t k = 0; k < 4; ++k) {
            const float w = skin->weights[v][k];
            if (w <= 0) continue;
            const Matrix4x4& bm = m[skin->joints[v][k]];
            p += bm.MultiplyPoint3x4(bind.vertices[v]) * w;
            nn += bm.MultiplyVector(bind.normals[v]) * w;
        }
        target_->vertices[v] = p;
        const float len = nn.magnitude();
        // Blended normals come out shorter than 1 and can cancel: half of (1, 0, 0) plus half of
        // (-1, 0, 0) is zero. The bind normal then stands in, avoiding a division by zero.
        target_->normals[v] = len > 1e-6f ? nn / len : bind.normals[v];
    }
    target_->MarkModified();
}

}  // namespace bm
