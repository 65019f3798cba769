#pragma once
// Triangles for a static mesh collider: vertex positions in the object's local space and three
// indices per triangle, front faces wound clockwise as seen from the front (left-handed).
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/math/Vector3.h"

namespace bm {

struct TriangleMesh {
    std::vector<Vector3> vertices;
    std::vector<std::uint32_t> indices;

    std::size_t triangleCount() const { return indices.size() / 3; }
    // Appends an axis-aligned box (outward faces) of the given centre and size.
    void addBox(const Vector3& center, const Vector3& size);
    // Appends a quad from four corners given clockwise as seen from its front.
    void addQuad(const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& d);
};

}  // namespace bm
