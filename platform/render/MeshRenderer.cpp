/*
 * Gives a renderer its own material and finds the world-space box around its mesh.
 */
#include "platform/render/MeshRenderer.h"

#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"

namespace bm {

// Every call copies again, so a reference kept from an earlier call is no longer the material
// drawn.
Material& MeshRenderer::instanceMaterial() {
    material = material ? std::make_shared<Material>(*material) : std::make_shared<Material>();
    return *material;
}

Bounds MeshRenderer::worldBounds() const {
    if (!mesh) return Bounds(transform().position(), Vector3::zero());
    Bounds local = mesh->bounds();
    Matrix4x4 m = transform().localToWorldMatrix();
    Vector3 lo = local.min(), hi = local.max();
    Bounds out(m.MultiplyPoint3x4(lo), Vector3::zero());
    // Bits of i pick the corner; under rotation any of the eight can be outermost.
    for (int i = 0; i < 8; ++i) {
        Vector3 corner{(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z};
        out.Encapsulate(m.MultiplyPoint3x4(corner));
    }
    return out;
}

}  // namespace bm
