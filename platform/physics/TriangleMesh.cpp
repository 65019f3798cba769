/*
 * Builds triangle lists by appending, so shapes can be combined in one mesh. addBox works out the
 * corners and leaves vertices and indices to addQuad; its faces share no vertices, so a box adds
 * 24 vertices and 12 triangles.
 */
#include "platform/physics/TriangleMesh.h"

namespace bm {

void TriangleMesh::addQuad(const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& d) {
    // Read before the insert, so the indices point at this quad's own corners: with 4 vertices
    // present they are 4, 5, 6 and 4, 6, 7.
    const auto base = static_cast<std::uint32_t>(vertices.size());
    vertices.insert(vertices.end(), {a, b, c, d});
    indices.insert(indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

void TriangleMesh::addBox(const Vector3& c, const Vector3& size) {
    const Vector3 h = size * 0.5f;
    const Vector3 lo = c - h, hi = c + h;
    // Each face's corners run clockwise as seen from outside.
    addQuad({lo.x, hi.y, lo.z}, {lo.x, hi.y, hi.z}, {hi.x, hi.y, hi.z}, {hi.x, hi.y, lo.z});  // top
    addQuad({lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, lo.y, hi.z}, {lo.x, lo.y, hi.z});  // bottom
    addQuad({lo.x, lo.y, lo.z}, {lo.x, hi.y, lo.z}, {hi.x, hi.y, lo.z}, {hi.x, lo.y, lo.z});  // back (-z)
    addQuad({hi.x, lo.y, hi.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}, {lo.x, lo.y, hi.z});  // front (+z)
    addQuad({lo.x, lo.y, hi.z}, {lo.x, hi.y, hi.z}, {lo.x, hi.y, lo.z}, {lo.x, lo.y, lo.z});  // left (-x)
    addQuad({hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {hi.x, hi.y, hi.z}, {hi.x, lo.y, hi.z});  // right (+x)
}

}  // namespace bm
