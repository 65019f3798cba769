/*
 * Covers the queries that ask about shapes: overlaps, bounds, closest points, sphere and capsule
 * casts, and the 2D rays and point tests. Scenes are queried straight after objects are created or
 * moved, with no step in between, so the answers must come from the current transforms. One frame
 * is run, after a Destroy. The expected numbers can be worked out from the positions and sizes in
 * each test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "platform/physics/BoxCollider2D.h"
#include "platform/physics/Physics2D.h"
#include "tests/platform/physics/PhysicsTestSupport.h"

namespace bm {
namespace {

using test::PhysicsFixture;

// A set makes the comparison independent of the order of results, but it also hides a collider
// that is returned twice.
std::set<std::string> names(const std::vector<Collider*>& cs) {
    std::set<std::string> out;
    for (auto* c : cs) out.insert(c->gameObject().name());
    return out;
}

TEST_F(PhysicsFixture, OverlapSphereFindsExactlyTheCollidersInRange) {
    // Surfaces from the origin: A at 1, B at 2 (box face), C at 3, T (trigger) at 1.5.
    sphere("A", {2, 0, 0}, 1);
    box("B", {0, 0, 2.5f}, {1, 1, 1});
    sphere("C", {-4, 0, 0}, 1);
    box("T", {0, 2, 0}, {1, 1, 1}, true);
    struct Case {
        float radius;
        std::set<std::string> expected;
    } cases[] = {
        {0.5f, {}},
        {1.0f, {"A"}},  // touching counts
        {1.9f, {"A"}},
        {2.1f, {"A", "B"}},
        {2.99f, {"A", "B"}},
        {3.5f, {"A", "B", "C"}},
    };
    // T lies at 1.5, within the three largest radii, yet is expected in none of these cases
    // because triggers are left out by default. Radius 2.99 stops just short of C at 3.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.radius);
        EXPECT_EQ(names(Physics::OverlapSphere(app, Vector3::zero(), c.radius)), c.expected);
    }
    EXPECT_EQ(names(Physics::OverlapSphere(app, Vector3::zero(), 2.1f, Physics::AllLayers, QueryTriggerInteraction::Collide)),
              (std::set<std::string>{"A", "B", "T"}));
    // The small sphere sits at the centre of A, far from its surface, so being wholly inside a
    // collider counts as an overlap.
    EXPECT_TRUE(Physics::CheckSphere(app, {2, 0, 0}, 0.1f));
    EXPECT_FALSE(Physics::CheckSphere(app, {0, 5, 5}, 0.1f));
}

TEST_F(PhysicsFixture, OverlapSphereSeesRotatedAndScaledShapes) {
    GameObject& plank = box("Plank", {0, 0, 0}, {1, 1, 1});
    plank.transform().localScale = {10, 0.2f, 0.2f};  // a long thin bar along X
    plank.transform().setEulerAngles({0, 90, 0});     // now along Z
    // The bar now reaches z = 5, so a sphere at 4.8 touches it. The same place on the X axis must
    // be empty, which would fail if the rotation were ignored.
    EXPECT_EQ(names(Physics::OverlapSphere(app, {0, 0, 4.8f}, 0.3f)), (std::set<std::string>{"Plank"}));
    EXPECT_TRUE(Physics::OverlapSphere(app, {4.8f, 0, 0}, 0.3f).empty());
}

TEST_F(PhysicsFixture, BoundsAndClosestPoints) {
    GameObject& b = box("B", {1, 2, 3}, {2, 4, 6});
    auto* c = b.GetComponent<Collider>();
    EXPECT_EQ(c->bounds().center, Vector3(1, 2, 3));
    EXPECT_EQ(c->bounds().size(), Vector3(2, 4, 6));
    // The box spans 0 to 2 on X, so 10 is clamped to 2; y and z already lie within the bounds and
    // stay as they are.
    EXPECT_EQ(c->ClosestPointOnBounds({10, 2, 3}), Vector3(2, 2, 3));
    EXPECT_EQ(Physics::ClosestPoint({1, 2, 3}, *c), Vector3(1, 2, 3));  // inside
    b.transform().setEulerAngles({0, 90, 0});
    // A quarter turn about Y swaps the X and Z extents, 2 and 6.
    EXPECT_NEAR(c->bounds().size().x, 6.0f, 1e-4f);
    EXPECT_NEAR(c->bounds().size().z, 2.0f, 1e-4f);
    GameObject& s = sphere("S", {0, 0, 0}, 1);
    s.transform().localScale = {1, 3, 1};
    // A sphere stays round under uneven scale and takes the largest factor: radius 1 × 3 gives 6
    // across on X too, although the X scale is 1.
    EXPECT_NEAR(s.GetComponent<Collider>()->bounds().size().x, 6.0f, 1e-4f);
    auto& cap = app.createObject("Cap").AddComponent<CapsuleCollider>(0.5f, 3.0f, 2);
    // Axis 2 lays the capsule along Z. The height of 3 includes both round ends, so the tip is at
    // z = 1.5.
    EXPECT_EQ(cap.bounds().size(), Vector3(1, 1, 3));
    EXPECT_EQ(cap.ClosestPoint({0, 0, 10}), Vector3(0, 0, 1.5f));
}

TEST_F(PhysicsFixture, CapsuleAndSphereCastsHitWhatIsAheadNotWhatTheyStartIn) {
    box("Floor", {0, -0.5f, 0}, {50, 1, 50});  // top at y = 0
    box("Wall", {0, 1, 3}, {10, 2, 0.2f});     // near face at z = 2.9
    RaycastHit hit;
    // End spheres of radius 0.5 at y = 0 and y = 2: the lower one starts inside the floor.
    ASSERT_TRUE(Physics::CapsuleCast(app, {0, 0, 0}, {0, 2, 0}, 0.5f, {0, 0, 1}, hit, 10));
    EXPECT_EQ(hit.collider->gameObject().name(), "Wall");
    // The distance is how far the capsule travels: the face at 2.9 less the radius of 0.5.
    EXPECT_NEAR(hit.distance, 2.4f, 1e-2f);
    EXPECT_NEAR(hit.normal.z, -1.0f, 1e-2f);
    // A reach of 2.0 ends before the 2.4 needed. The cast the other way has nothing ahead, and the
    // floor it starts in must not count as a hit.
    EXPECT_FALSE(Physics::CapsuleCast(app, {0, 0, 0}, {0, 2, 0}, 0.5f, {0, 0, 1}, 2.0f));
    EXPECT_FALSE(Physics::CapsuleCast(app, {0, 0, 0}, {0, 2, 0}, 0.5f, {0, 0, -1}, 10.0f));
    ASSERT_TRUE(Physics::SphereCast(app, {0, 5, 0}, 0.5f, {0, -1, 0}, hit, 10));
    EXPECT_EQ(hit.collider->gameObject().name(), "Floor");
    // From y = 5 the centre stops at 0.5, so it travels 4.5, while the reported point lies on the
    // floor itself.
    EXPECT_NEAR(hit.distance, 4.5f, 1e-2f);
    EXPECT_NEAR(hit.point.y, 0.0f, 1e-2f);
    EXPECT_NEAR(hit.normal.y, 1.0f, 1e-2f);
}

struct Tiles : PhysicsFixture {
    // A row of 1 × 1 tiles at x = 0..4 on y = 2, like a case roll seen in screen space.
    void SetUp() override {
        // Tile i covers x from i - 0.5 to i + 0.5 and y from 1.5 to 2.5, so neighbours share an
        // edge and a ray going up from y = 0 travels 1.5.
        for (int i = 0; i < 5; ++i) {
            GameObject& g = app.createObject("Tile" + std::to_string(i));
            g.transform().localPosition = {static_cast<float>(i), 2, 0};
            g.AddComponent<BoxCollider2D>(Vector2(1, 1));
        }
    }
};

// Tile4 covers x = 3.5 to 4.5, so a ray at 3.7 belongs to it, and one coming from x = 9 travels
// 4.5 to its right side. A ray that starts inside a tile gives distance 0 and a normal opposite to
// its direction, unlike the 3D rays, which skip the collider they start in.
TEST_F(Tiles, RaycastUpFindsTheTileAboveTheLine) {
    struct Case {
        Vector2 origin, direction;
        const char* expected;
        float distance;
        Vector2 normal;
    } cases[] = {
        {{2.2f, 0}, {0, 1}, "Tile2", 1.5f, {0, -1}},
        {{3.7f, 0}, {0, 1}, "Tile4", 1.5f, {0, -1}},
        {{-2, 2}, {1, 0}, "Tile0", 1.5f, {-1, 0}},
        {{9, 2}, {-1, 0}, "Tile4", 4.5f, {1, 0}},
        {{1, 2.2f}, {0, 1}, "Tile1", 0.0f, {0, -1}},  // starting inside hits at once
        {{10, 0}, {0, 1}, nullptr, 0, {}},
        {{2, 0}, {0, -1}, nullptr, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected ? c.expected : "none");
        RaycastHit2D hit = Physics2D::Raycast(app, c.origin, c.direction);
        if (!c.expected) {
            EXPECT_FALSE(hit);
            continue;
        }
        ASSERT_TRUE(hit);
        EXPECT_EQ(hit.collider->gameObject().name(), c.expected);
        EXPECT_NEAR(hit.distance, c.distance, 1e-4f);
        EXPECT_NEAR(Vector2::Distance(hit.normal, c.normal), 0.0f, 1e-4f);
    }
}

TEST_F(Tiles, DistanceLayersAndMovingTiles) {
    EXPECT_FALSE(Physics2D::Raycast(app, {2, 0}, {0, 1}, 1.4f));
    EXPECT_TRUE(Physics2D::Raycast(app, {2, 0}, {0, 1}, 1.6f));
    app.Find("Tile2")->setLayer(Layers::IgnoreRaycast);
    // No other tile covers x = 2, so skipping this layer leaves the ray nothing to hit.
    EXPECT_FALSE(Physics2D::Raycast(app, {2, 0}, {0, 1}));
    // The roll slides the tiles; the ray sees them where they are now.
    for (int i = 0; i < 5; ++i) app.Find("Tile" + std::to_string(i))->transform().localPosition.x += 0.5f;
    // After the shift Tile1 covers x = 1 to 2 and so takes x = 1.8, which belonged to Tile2
    // before.
    RaycastHit2D hit = Physics2D::Raycast(app, {1.8f, 0}, {0, 1});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit.collider->gameObject().name(), "Tile1");
    EXPECT_EQ(Physics2D::OverlapPoint(app, {0.6f, 2}), app.Find("Tile0")->GetComponent<BoxCollider2D>());
    app.Destroy(*app.Find("Tile0"));
    app.frame(0.02f);
    // Tile1 now begins at x = 1, so once Tile0 is gone no other tile can answer at 0.6.
    EXPECT_EQ(Physics2D::OverlapPoint(app, {0.6f, 2}), nullptr);
}

TEST_F(Tiles, FlatTilesWithAZeroDepthScaleAreStillHitWhereTheyAre) {
    // Copied UI tiles carry a depth scale of 0; a 2D shape must not care.
    for (int i = 0; i < 5; ++i) app.Find("Tile" + std::to_string(i))->transform().localScale = {1, 1, 0};
    // A zero scale on one axis leaves the full 3D transform without an inverse, so the hit test
    // cannot depend on one. Checking misses as well shows that the tiles do not match everywhere.
    RaycastHit2D hit = Physics2D::Raycast(app, {2.2f, 0}, {0, 1});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit.collider->gameObject().name(), "Tile2");
    EXPECT_NEAR(hit.distance, 1.5f, 1e-4f);
    EXPECT_FALSE(Physics2D::Raycast(app, {10, 0}, {0, 1}));
    EXPECT_EQ(Physics2D::OverlapPoint(app, {3.1f, 2}), app.Find("Tile3")->GetComponent<BoxCollider2D>());
    EXPECT_EQ(Physics2D::OverlapPoint(app, {3.1f, 5}), nullptr);
}

TEST_F(PhysicsFixture, RotatedTileReportsAWorldNormal) {
    GameObject& g = app.createObject("Diamond");
    g.transform().setEulerAngles({0, 0, 45});
    g.AddComponent<BoxCollider2D>(Vector2(1, 1));
    RaycastHit2D hit = Physics2D::Raycast(app, {-3, 0}, {1, 0});
    ASSERT_TRUE(hit);
    // Turned by 45 degrees, the tile meets the ray with a corner, half a diagonal (about 0.707)
    // from its centre, so the ray travels about 2.293.
    EXPECT_NEAR(hit.distance, 3 - std::sqrt(0.5f), 1e-4f);
    // At the corner either adjoining side may supply the normal, so the sign of y is left open and
    // just x is checked.
    EXPECT_NEAR(std::fabs(hit.normal.x), std::sqrt(0.5f), 1e-4f);
    EXPECT_LT(hit.normal.x, 0);
}

}  // namespace
}  // namespace bm
