#pragma once
// A static triangle mesh (map geometry). Meshes are shared, so many colliders can use one; a mesh
// collider on an object with a rigid body does not move with it (only static meshes are
// supported), and ray casts hit the front faces only.
#include <memory>

#include "platform/physics/Collider.h"
#include "platform/physics/TriangleMesh.h"

namespace bm {

class MeshCollider : public Collider {
public:
    MeshCollider() = default;
    explicit MeshCollider(std::shared_ptr<const TriangleMesh> mesh_) : mesh(std::move(mesh_)) {}

    std::shared_ptr<const TriangleMesh> mesh;

    std::unique_ptr<btCollisionShape> makeShape(const Vector3& scale) const override;
    physics_detail::ShapeKey shapeKey() const override;
    Vector3 closestPointLocal(const Vector3& p, const Vector3& scale) const override;
    Bounds localBounds(const Vector3& scale) const override;
};

}  // namespace bm
