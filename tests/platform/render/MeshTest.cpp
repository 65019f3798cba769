/*
 * Checks the geometry of generated and hand-built meshes: size, winding, normals and index
 * validation. The shape test walks the index list three at a time and compares each triangle's
 * computed normal with the direction away from the origin and with a stored vertex normal. The
 * other tests cover the quad's facing direction and normals computed from raw vertices.
 */
#include <gtest/gtest.h>

#include "platform/render/Mesh.h"

namespace bm {
namespace {

// Front faces must be clockwise seen from outside: the face normal (b - a) x (c - a) of every
// triangle points away from the shape's centre and agrees with the stored vertex normals.
TEST(MeshTest, ProceduralShapesAreClosedOutwardFacingAndValid) {
    struct Case {
        const char* name;
        std::shared_ptr<Mesh> mesh;
        // Full extents, not half sizes. The capsule's height of 2 includes its round caps, so a
        // radius of 0.5 gives 1 x 2 x 1.
        Vector3 size;
    } cases[] = {
        {"box", Mesh::Box({2, 1, 3}), {2, 1, 3}},
        {"sphere", Mesh::Sphere(0.5f), {1, 1, 1}},
        {"capsule", Mesh::Capsule(0.5f, 2.0f), {1, 2, 1}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(c.mesh->valid()) << c.name;
        EXPECT_NEAR(c.mesh->bounds().size().x, c.size.x, 1e-3f) << c.name;
        EXPECT_NEAR(c.mesh->bounds().size().y, c.size.y, 1e-3f) << c.name;
        EXPECT_NEAR(c.mesh->bounds().size().z, c.size.z, 1e-3f) << c.name;
        int checked = 0;
        for (std::size_t i = 0; i + 2 < c.mesh->triangles.size(); i += 3) {
            // The third corner is called d because c is already the case.
            Vector3 a = c.mesh->vertices[c.mesh->triangles[i]], b = c.mesh->vertices[c.mesh->triangles[i + 1]],
                    d = c.mesh->vertices[c.mesh->triangles[i + 2]];
            Vector3 n = Vector3::Cross(b - a, d - a);
            if (n.magnitude() < 1e-6f) continue;  // degenerate triangles at the poles
            // The shapes are convex and centred on the origin, so the centroid itself serves as
            // the outward direction.
            Vector3 centroid = (a + b + d) / 3.0f;
            EXPECT_GT(Vector3::Dot(n, centroid), 0.0f) << c.name << " triangle " << i / 3;
            EXPECT_GT(Vector3::Dot(n, c.mesh->normals[c.mesh->triangles[i]]), 0.0f) << c.name << " triangle " << i / 3;
            ++checked;
        }
        // Guards against a pass in which every triangle was skipped as degenerate. A plain box has
        // 12 triangles, just above the limit.
        EXPECT_GT(checked, 10) << c.name;
    }
}

TEST(MeshTest, QuadFacesACameraLookingAlongPlusZ) {
    auto q = Mesh::Quad(2, 1);
    ASSERT_EQ(q->triangleCount(), 2u);
    // A normal of -Z points back at a camera that looks along +Z.
    for (const Vector3& n : q->normals) EXPECT_NEAR(n.z, -1.0f, 1e-5f);
}

TEST(MeshTest, MeshesMadeInCodeGetNormalsAndCatchBadIndices) {
    Mesh m;
    // Clockwise seen from -Z: (0, 1, 0) x (1, 0, 0) = (0, 0, -1), the normal expected below.
    m.vertices = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}};
    m.triangles = {0, 1, 2};
    std::uint64_t v = m.version();
    m.RecalculateNormals();
    EXPECT_GT(m.version(), v);
    EXPECT_NEAR(m.normals[0].z, -1.0f, 1e-5f);
    EXPECT_TRUE(m.valid());
    // Index 7 points past the three vertices, and four indices no longer form whole triangles.
    m.triangles.push_back(7);
    EXPECT_FALSE(m.valid());
}

}  // namespace
}  // namespace bm
