#pragma once
// Draws a shared mesh with a material at its object's transform. One component holds both the
// mesh and the material (engines split these into a filter and a renderer; the game never needs
// one without the other).
#include <memory>

#include "platform/core/Component.h"
#include "platform/math/Bounds.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"

namespace bm {

class MeshRenderer : public Component {
public:
    MeshRenderer() = default;
    MeshRenderer(std::shared_ptr<Mesh> mesh_, std::shared_ptr<Material> material_)
        : mesh(std::move(mesh_)), material(std::move(material_)) {}

    std::shared_ptr<Mesh> mesh;
    std::shared_ptr<Material> material;  // null draws in plain white
    bool castShadows = true;
    bool receiveShadows = true;

    // Replaces the shared material by a copy only this renderer uses, and returns it.
    Material& instanceMaterial();
    // The mesh's bounds in world space (axis aligned around the transformed box).
    Bounds worldBounds() const;
};

}  // namespace bm
