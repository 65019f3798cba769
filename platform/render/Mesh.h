#pragma once
// Triangle geometry in an object's local space: positions, normals, texture coordinates and three
// indices per triangle, front faces wound clockwise as seen from the front (the engine's left-handed
// convention, which stays clockwise on the screen: the renderer culls counter-clockwise faces).
// Meshes are shared between renderers; after editing the arrays call MarkModified() so renderers
// upload them again.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/math/Bounds.h"
#include "platform/math/Vector2.h"
#include "platform/math/Vector3.h"

namespace bm {

class Mesh {
public:
    Mesh();
    std::vector<Vector3> vertices;
    std::vector<Vector3> normals;   // one per vertex; RecalculateNormals() fills them
    std::vector<Vector2> uv;        // one per vertex, or empty
    std::vector<std::uint32_t> triangles;

    std::uint64_t id() const { return id_; }
    std::uint64_t version() const { return version_; }
    void MarkModified() { ++version_; }
    // Smooth normals from the triangles (area weighted).
    void RecalculateNormals();
    // Kept until the next MarkModified(), so a static mesh is not walked every frame.
    Bounds bounds() const;
    std::size_t triangleCount() const { return triangles.size() / 3; }
    // True when every index is in range and the per-vertex arrays match the vertex count.
    bool valid() const;

    // Procedural shapes centred on the origin.
    static std::shared_ptr<Mesh> Box(Vector3 size = Vector3::one());
    static std::shared_ptr<Mesh> Sphere(float radius = 0.5f, int longitude = 24, int latitude = 16);
    // A capsule along Y of the given total height (at least 2 radii).
    static std::shared_ptr<Mesh> Capsule(float radius = 0.5f, float height = 2.0f, int longitude = 16, int capRings = 6);
    // A quad in the XY plane facing -Z (towards a camera that looks along +Z).
    static std::shared_ptr<Mesh> Quad(float width = 1.0f, float height = 1.0f);

    // Appends a quad from four corners given clockwise as seen from its front, with its own normal.
    void addQuad(Vector3 a, Vector3 b, Vector3 c, Vector3 d);

private:
    std::uint64_t id_;
    std::uint64_t version_ = 1;
    mutable std::uint64_t boundsVersion_ = 0;
    mutable std::size_t boundsCount_ = 0;
    mutable Bounds bounds_;
};

}  // namespace bm
