/*
 * Builds triangle meshes and keeps their derived data: smooth normals, stored bounds and a
 * consistency check. Flat shapes go through addQuad(), which gives each quad four vertices of its
 * own, while round ones turn a profile of rings into a grid of vertices in revolve(). Both ways
 * raise the mesh's version once the arrays are filled. That version and the vertex count decide
 * whether the stored bounds still hold, so code that moves vertices must call MarkModified()
 * before it asks for them.
 */
#include "platform/render/Mesh.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "platform/math/Mathf.h"

namespace bm {
namespace {
// Atomic, so meshes made on several threads at once still get different ids.
std::atomic<std::uint64_t> nextMeshId{1};
}

Mesh::Mesh() : id_(nextMeshId.fetch_add(1)) {}

// The cross product's length is twice the triangle's area, so adding it unnormalized gives larger
// triangles more weight. Vertices shared by triangles come out smooth; duplicated ones keep a hard
// edge. An incomplete last triple and triangles with an index out of range are skipped.
void Mesh::RecalculateNormals() {
    normals.assign(vertices.size(), Vector3::zero());
    for (std::size_t i = 0; i + 2 < triangles.size(); i += 3) {
        std::uint32_t a = triangles[i], b = triangles[i + 1], c = triangles[i + 2];
        if (a >= vertices.size() || b >= vertices.size() || c >= vertices.size()) continue;
        // Clockwise front faces in a left-handed space: (b - a) x (c - a) points out of the front.
        Vector3 n = Vector3::Cross(vertices[b] - vertices[a], vertices[c] - vertices[a]);
        normals[a] += n;
        normals[b] += n;
        normals[c] += n;
    }
    for (Vector3& n : normals) n = n.normalized();
    MarkModified();
}

Bounds Mesh::bounds() const {
    if (vertices.empty()) return {};
    // The count catches vertices added or removed without MarkModified(), but not ones merely
    // moved. The stored version starts at 0 and the mesh's at 1, so the first call on a filled
    // mesh computes.
    if (boundsVersion_ == version_ && boundsCount_ == vertices.size()) return bounds_;
    Vector3 lo = vertices[0], hi = vertices[0];
    for (const Vector3& v : vertices) {
        lo = Vector3::Min(lo, v);
        hi = Vector3::Max(hi, v);
    }
    bounds_.SetMinMax(lo, hi);
    boundsVersion_ = version_;
    boundsCount_ = vertices.size();
    return bounds_;
}

// Normals and uv may each be missing altogether, but not partly filled. An empty mesh passes.
bool Mesh::valid() const {
    if (triangles.size() % 3 != 0) return false;
    if (!normals.empty() && normals.size() != vertices.size()) return false;
    if (!uv.empty() && uv.size() != vertices.size()) return false;
    return std::all_of(triangles.begin(), triangles.end(), [&](std::uint32_t i) { return i < vertices.size(); });
}

// Expects normals and uv to be as long as vertices already, or the new entries would belong to the
// wrong vertices. The normal comes from a, b and c alone, so d should lie in their plane.
void Mesh::addQuad(Vector3 a, Vector3 b, Vector3 c, Vector3 d) {
    auto base = static_cast<std::uint32_t>(vertices.size());
    Vector3 n = Vector3::Cross(b - a, c - a).normalized();
    for (Vector3 v : {a, b, c, d}) {
        vertices.push_back(v);
        normals.push_back(n);
    }
    for (Vector2 t : {Vector2{0, 0}, Vector2{0, 1}, Vector2{1, 1}, Vector2{1, 0}}) uv.push_back(t);
    // The quad is split along a-c, and both halves keep the clockwise order of the corners.
    for (std::uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) triangles.push_back(base + i);
    MarkModified();
}

std::shared_ptr<Mesh> Mesh::Box(Vector3 size) {
    auto m = std::make_shared<Mesh>();
    Vector3 h = size * 0.5f;
    auto p = [&](float x, float y, float z) { return Vector3{x * h.x, y * h.y, z * h.z}; };
    // Each face: corners clockwise seen from outside (bottom-left, top-left, top-right, bottom-right).
    m->addQuad(p(-1, -1, -1), p(-1, 1, -1), p(1, 1, -1), p(1, -1, -1));  // front (-Z)
    m->addQuad(p(1, -1, 1), p(1, 1, 1), p(-1, 1, 1), p(-1, -1, 1));      // back (+Z)
    m->addQuad(p(-1, -1, 1), p(-1, 1, 1), p(-1, 1, -1), p(-1, -1, -1));  // left (-X)
    m->addQuad(p(1, -1, -1), p(1, 1, -1), p(1, 1, 1), p(1, -1, 1));      // right (+X)
    m->addQuad(p(-1, 1, -1), p(-1, 1, 1), p(1, 1, 1), p(1, 1, -1));      // top (+Y)
    m->addQuad(p(-1, -1, 1), p(-1, -1, -1), p(1, -1, -1), p(1, -1, 1));  // bottom (-Y)
    return m;
}

namespace {

// A surface of revolution around Y from rings of (radius, y, normal-y-angle) samples.
struct Ring {
    float radius;
    float y;
    float normalRadial;  // normal's horizontal part
    float normalY;
    float v;
};

std::shared_ptr<Mesh> revolve(const std::vector<Ring>& rings, int longitude) {
    auto m = std::make_shared<Mesh>();
    longitude = std::max(3, longitude);
    // The first column is repeated at the end, at the same place but with u = 1, so the texture
    // does not run backwards across the seam. With longitude 24 each ring has 25 vertices.
    const int cols = longitude + 1;
    for (const Ring& r : rings) {
        for (int i = 0; i <= longitude; ++i) {
            float u = static_cast<float>(i) / static_cast<float>(longitude);
            float a = u * 2.0f * Mathf::PI;
            float cx = std::sin(a), cz = std::cos(a);
            m->vertices.push_back({cx * r.radius, r.y, cz * r.radius});
            m->normals.push_back(Vector3{cx * r.normalRadial, r.normalY, cz * r.normalRadial}.normalized());
            m->uv.push_back({u, r.v});
        }
    }
    // Rings go from the top down and the angle grows towards +X from +Z, so seen from outside the
    // next column lies to the left: (upper i, lower i, lower i+1) runs clockwise.
    for (std::size_t ring = 0; ring + 1 < rings.size(); ++ring) {
        for (int i = 0; i < longitude; ++i) {
            // With 25 columns, ring 1 and i = 2 give up0 = 27 and lo0 = 52.
            auto up0 = static_cast<std::uint32_t>(ring * cols + i), up1 = up0 + 1;
            auto lo0 = static_cast<std::uint32_t>((ring + 1) * cols + i), lo1 = lo0 + 1;
            for (std::uint32_t k : {up0, lo0, lo1, up0, lo1, up1}) m->triangles.push_back(k);
        }
    }
    m->MarkModified();
    return m;
}

}  // namespace

// The first and last rings shrink to the poles, where one triangle of each grid cell has no area.
// The defaults give 17 rings of 25 vertices.
std::shared_ptr<Mesh> Mesh::Sphere(float radius, int longitude, int latitude) {
    latitude = std::max(2, latitude);
    std::vector<Ring> rings;
    for (int j = 0; j <= latitude; ++j) {
        float t = static_cast<float>(j) / static_cast<float>(latitude);
        float polar = t * Mathf::PI;  // 0 at the top
        float s = std::sin(polar), c = std::cos(polar);
        rings.push_back({radius * s, radius * c, s, c, 1.0f - t});
    }
    return revolve(rings, longitude);
}

std::shared_ptr<Mesh> Mesh::Capsule(float radius, float height, int longitude, int capRings) {
    height = std::max(height, 2.0f * radius);
    capRings = std::max(1, capRings);
    // For radius 0.5 and height 2 this is 0.5: the caps are centred at y = 0.5 and -0.5. At the
    // smallest height it is 0 and the shape is a sphere.
    const float half = height * 0.5f - radius;  // centre of each cap
    std::vector<Ring> rings;
    for (int j = 0; j <= capRings; ++j) {
        float polar = static_cast<float>(j) / static_cast<float>(capRings) * Mathf::PI * 0.5f;
        float s = std::sin(polar), c = std::cos(polar);
        rings.push_back({radius * s, half + radius * c, s, c, 0});
    }
    // Starts at the equator again, where the upper cap ended. The two equator rings differ only in
    // y, and the cells between them form the straight side.
    for (int j = 0; j <= capRings; ++j) {
        float polar = Mathf::PI * 0.5f + static_cast<float>(j) / static_cast<float>(capRings) * Mathf::PI * 0.5f;
        float s = std::sin(polar), c = std::cos(polar);
        rings.push_back({radius * s, -half + radius * c, s, c, 0});
    }
    // Follows height rather than angle, so the texture is not squeezed at the caps: with height 2,
    // y = 0.5 gives v = 0.75.
    for (Ring& r : rings) r.v = (r.y + height * 0.5f) / height;
    return revolve(rings, longitude);
}

std::shared_ptr<Mesh> Mesh::Quad(float width, float height) {
    auto m = std::make_shared<Mesh>();
    float w = width * 0.5f, h = height * 0.5f;
    m->addQuad({-w, -h, 0}, {-w, h, 0}, {w, h, 0}, {w, -h, 0});
    return m;
}

}  // namespace bm
