/*
 * Turns a shared triangle mesh into a Bullet shape and answers nearest-point and bounds questions
 * about it. makeShape copies the mesh with the scale baked in, while closestPointLocal and
 * localBounds read the shared mesh and scale each vertex as they go. All three check the mesh with
 * usable first, so a missing, empty or badly indexed mesh acts as a collider with no surface
 * instead of reading out of range.
 */
#include "platform/physics/MeshCollider.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/physics/PhysicsDetail.h"

namespace bm {

using namespace physics_detail;

namespace {

// Bullet keeps pointers into the index and vertex arrays, so the shape owns a scaled copy.
struct MeshStorage {
    std::vector<int> indices;
    std::vector<btScalar> vertices;
    std::unique_ptr<btTriangleIndexVertexArray> array;
    MeshStorage(const TriangleMesh& m, const Vector3& scale) {
        indices.reserve(m.indices.size());
        for (auto i : m.indices) indices.push_back(static_cast<int>(i));
        vertices.reserve(m.vertices.size() * 3);
        for (const auto& v : m.vertices) {
            const Vector3 s = Vector3::Scale(v, scale);
            vertices.insert(vertices.end(), {s.x, s.y, s.z});
        }
        // Bullet keeps the raw data pointers passed here, so both vectors must be full before this
        // line and must not grow afterwards.
        array = std::make_unique<btTriangleIndexVertexArray>(
            static_cast<int>(indices.size() / 3), indices.data(), static_cast<int>(3 * sizeof(int)),
            static_cast<int>(m.vertices.size()), vertices.data(), static_cast<int>(3 * sizeof(btScalar)));
    }
};

// MeshStorage is the first base on purpose: the triangle arrays exist before Bullet builds its
// tree from them, and they are destroyed after it.
struct OwnedMeshShape : private MeshStorage, public btBvhTriangleMeshShape {
    OwnedMeshShape(const TriangleMesh& m, const Vector3& scale)
        : MeshStorage(m, scale), btBvhTriangleMeshShape(array.get(), true) {}
};

// One index past the end makes the whole mesh unusable, since the loops below index the vertices
// without checking.
bool usable(const std::shared_ptr<const TriangleMesh>& m) {
    if (!m || m->triangleCount() == 0) return false;
    for (auto i : m->indices)
        if (i >= m->vertices.size()) return false;
    return true;
}

// The point of triangle abc nearest to p (Ericson, Real-Time Collision Detection 5.1.5).
Vector3 closestOnTriangle(const Vector3& p, const Vector3& a, const Vector3& b, const Vector3& c) {
    const Vector3 ab = b - a, ac = c - a, ap = p - a;
    const float d1 = Vector3::Dot(ab, ap), d2 = Vector3::Dot(ac, ap);
    // The tests go corner, corner, edge, corner, edge, edge, and the interior is what remains.
    // Each early return relies on the earlier regions having been ruled out, so the order matters.
    if (d1 <= 0 && d2 <= 0) return a;
    const Vector3 bp = p - b;
    const float d3 = Vector3::Dot(ab, bp), d4 = Vector3::Dot(ac, bp);
    if (d3 >= 0 && d4 <= d3) return b;
    const float vc = d1 * d4 - d3 * d2;
    if (vc <= 0 && d1 >= 0 && d3 <= 0) return a + ab * (d1 / (d1 - d3));
    const Vector3 cp = p - c;
    const float d5 = Vector3::Dot(ab, cp), d6 = Vector3::Dot(ac, cp);
    if (d6 >= 0 && d5 <= d6) return c;
    const float vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0) return a + ac * (d2 / (d2 - d6));
    const float va = d3 * d6 - d5 * d4;
    if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0) return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
    const float denom = 1.0f / (va + vb + vc);
    return a + ab * (vb * denom) + ac * (vc * denom);
}

}  // namespace

std::unique_ptr<btCollisionShape> MeshCollider::makeShape(const Vector3& scale) const {
    // An empty shape rather than null, because buildShape uses the result at once.
    if (!usable(mesh)) return std::make_unique<btEmptyShape>();
    return std::make_unique<OwnedMeshShape>(*mesh, scale);
}

ShapeKey MeshCollider::shapeKey() const {
    // The key holds whatever makes a rebuild necessary. The mesh counts by address, so assigning
    // another mesh is noticed at the next step.
    ShapeKey k{{center.x, center.y, center.z, 0, 0, 0, 0, 0}};
    k.data = mesh.get();
    return k;
}

Vector3 MeshCollider::closestPointLocal(const Vector3& p, const Vector3& scale) const {
    if (!usable(mesh)) return Vector3::zero();
    Vector3 best;
    float bestD = std::numeric_limits<float>::max();
    const auto& v = mesh->vertices;
    for (std::size_t t = 0; t + 2 < mesh->indices.size(); t += 3) {
        const Vector3 q = closestOnTriangle(p, Vector3::Scale(v[mesh->indices[t]], scale),
                                            Vector3::Scale(v[mesh->indices[t + 1]], scale),
                                            Vector3::Scale(v[mesh->indices[t + 2]], scale));
        const float d = (q - p).sqrMagnitude();
        // Strictly less, so of equally near triangles the first one wins.
        if (d < bestD) {
            bestD = d;
            best = q;
        }
    }
    return best;
}

Bounds MeshCollider::localBounds(const Vector3& scale) const {
    if (!usable(mesh)) return Bounds();
    // Starts from a real vertex, not from zero, which would stretch the box to the origin.
    Vector3 lo = Vector3::Scale(mesh->vertices.front(), scale), hi = lo;
    for (const auto& v : mesh->vertices) {
        const Vector3 s = Vector3::Scale(v, scale);
        lo = Vector3::Min(lo, s);
        hi = Vector3::Max(hi, s);
    }
    Bounds b;
    b.SetMinMax(lo, hi);
    return b;
}

}  // namespace bm
