/*
 * Runs 3D rays through one fixed scene, rebuilt before each test, and checks which collider is
 * hit, how far away, and with what point and normal. From the origin each axis direction has
 * targets of its own, so an expected distance can be read off the layout. Tests that change
 * layers, the trigger default or positions change just their own scene.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "tests/platform/physics/PhysicsTestSupport.h"

namespace bm {
namespace {

using test::PhysicsFixture;

// Along +Z a ray from the origin meets Pickup, Wall and FarWall; +X leads to Ball, -X to Hidden,
// +Y to MeshBlock, -Y to Floor and -Z to Pillar. A new object on one of these lines changes the
// results of several tests.
struct RaycastFixture : PhysicsFixture {
    void SetUp() override {
        box("Wall", {0, 0, 10}, {4, 4, 1});                 // faces at z = 9.5 and 10.5
        box("FarWall", {0, 0, 20}, {4, 4, 1});
        sphere("Ball", {5, 0, 0}, 1);                        // surface at x = 4
        box("Floor", {0, -5, 0}, {100, 1, 100});             // top at y = -4.5
        box("Pickup", {0, 0, 5}, {2, 2, 2}, true);           // trigger in front of the wall
        // Nothing else lies on the -X side, so a ray that way hits or misses purely by its layer
        // mask.
        box("Hidden", {-5, 0, 0}, {1, 1, 1}).setLayer(Layers::IgnoreRaycast);
        auto& capsule = app.createObject("Pillar");
        capsule.transform().localPosition = {0, 0, -8};
        capsule.AddComponent<CapsuleCollider>(0.5f, 4.0f);  // axis Y, side at z = -7.5
        auto mesh = std::make_shared<TriangleMesh>();
        mesh->addBox({0, 0, 0}, {2, 2, 2});
        auto& ramp = app.createObject("MeshBlock");
        ramp.transform().localPosition = {0, 8, 0};          // bottom face at y = 7
        ramp.AddComponent<MeshCollider>(mesh);
    }
};

// With a null expected name the distance and normal are not read, so those rows can leave them
// zero.
struct RayCase {
    const char* label;
    Vector3 origin, direction;
    float maxDistance;
    const char* expected;  // nullptr: no hit
    float distance;
    Vector3 normal;
};

TEST_F(RaycastFixture, NearestColliderAndSurfaceNormal) {
    // Distances are in world units whatever the length of the direction: (0, -7, 0) still gives
    // 4.5. The diagonal ray drops 4.5 while going 4.5 forward, so it travels 4.5 × √2, about 6.36.
    // The short ray stops at 9.0, before the wall's face at 9.5.
    const RayCase cases[] = {
        {"forward passes the trigger, stops at the near wall", {0, 0, 0}, {0, 0, 1}, 100, "Wall", 9.5f, {0, 0, -1}},
        {"from behind the far wall", {0, 0, 30}, {0, 0, -1}, 100, "FarWall", 9.5f, {0, 0, 1}},
        {"to the sphere", {0, 0, 0}, {1, 0, 0}, 100, "Ball", 4.0f, {-1, 0, 0}},
        {"down to the floor", {3, 0, 3}, {0, -1, 0}, 100, "Floor", 4.5f, {0, 1, 0}},
        {"unnormalised direction", {3, 0, 3}, {0, -7, 0}, 100, "Floor", 4.5f, {0, 1, 0}},
        {"too short", {0, 0, 0}, {0, 0, 1}, 9.0f, nullptr, 0, {}},
        {"Ignore Raycast layer is skipped", {0, 0, 0}, {-1, 0, 0}, 100, nullptr, 0, {}},
        {"capsule side", {0, 0, 0}, {0, 0, -1}, 100, "Pillar", 7.5f, {0, 0, 1}},
        {"mesh front face from below", {0, 0, 0}, {0, 1, 0}, 100, "MeshBlock", 7.0f, {0, -1, 0}},
        {"diagonal onto the floor", {0, 0, 0}, {0, -1, 1}, 100, "Floor", 4.5f * std::sqrt(2.0f), {0, 1, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        RaycastHit hit;
        const bool got = Physics::Raycast(app, c.origin, c.direction, hit, c.maxDistance);
        if (!c.expected) {
            EXPECT_FALSE(got);
            continue;
        }
        ASSERT_TRUE(got);
        EXPECT_EQ(hit.collider->gameObject().name(), c.expected);
        EXPECT_NEAR(hit.distance, c.distance, 2e-3f);
        // The point must agree with the distance measured along the unit direction, since the
        // direction itself may not be normalised.
        EXPECT_NEAR(Vector3::Distance(hit.point, c.origin + c.direction.normalized() * c.distance), 0.0f, 3e-3f);
        EXPECT_NEAR(Vector3::Distance(hit.normal, c.normal), 0.0f, 1e-2f) << hit.normal;
        EXPECT_EQ(hit.transform(), &hit.collider->transform());
    }
}

TEST_F(RaycastFixture, TriggersOnlyWhenAsked) {
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(app, {0, 0, 0}, {0, 0, 1}, hit, 100, Physics::DefaultRaycastLayers,
                                 QueryTriggerInteraction::Collide));
    EXPECT_EQ(hit.collider->gameObject().name(), "Pickup");
    EXPECT_NEAR(hit.distance, 4.0f, 2e-3f);
    // The world's flag is the default for queries that pass no trigger setting. An explicit
    // setting wins over it, as the Ignore query below shows by passing through Pickup to the wall.
    world.queriesHitTriggers = true;
    ASSERT_TRUE(Physics::Raycast(app, {0, 0, 0}, {0, 0, 1}, hit));
    EXPECT_EQ(hit.collider->gameObject().name(), "Pickup");
    ASSERT_TRUE(Physics::Raycast(app, {0, 0, 0}, {0, 0, 1}, hit, 100, Physics::DefaultRaycastLayers,
                                 QueryTriggerInteraction::Ignore));
    EXPECT_EQ(hit.collider->gameObject().name(), "Wall");
}

TEST_F(RaycastFixture, LayerMaskSelectsLayers) {
    app.Find("Wall")->setLayer(8);
    RaycastHit hit;
    // Excluding layer 8 lets the ray through the nearer wall to the one behind; passing that layer
    // alone brings the nearer one back.
    ASSERT_TRUE(Physics::Raycast(app, {0, 0, 0}, {0, 0, 1}, hit, 100, ~Layers::mask(8)));
    EXPECT_EQ(hit.collider->gameObject().name(), "FarWall");
    ASSERT_TRUE(Physics::Raycast(app, {0, 0, 0}, {0, 0, 1}, hit, 100, Layers::mask(8)));
    EXPECT_EQ(hit.collider->gameObject().name(), "Wall");
    // Hidden sits on the layer that the default mask leaves out, so this ray, which otherwise
    // finds nothing, now hits.
    EXPECT_TRUE(Physics::Raycast(app, {0, 0, 0}, {-1, 0, 0}, 100, Physics::AllLayers));
}

TEST_F(RaycastFixture, RayStartingInsideSkipsThatCollider) {
    RaycastHit hit;
    // The ray starts at the centre of Wall, whose back face lies ahead at 10.5. That face is not
    // reported, and the next hit is FarWall's front at 19.5, which is 9.5 away.
    ASSERT_TRUE(Physics::Raycast(app, {0, 0, 10}, {0, 0, 1}, hit));
    EXPECT_EQ(hit.collider->gameObject().name(), "FarWall");
    EXPECT_NEAR(hit.distance, 9.5f, 2e-3f);
}

TEST_F(RaycastFixture, RaycastAllListsEveryColliderNearestFirst) {
    auto hits = Physics::RaycastAll(app, {0, 0, 0}, {0, 0, 1}, 100);
    // Two entries, not four: each wall appears once although the ray crosses its front and back.
    // Pickup is also on the line but is left out as a trigger.
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].collider->gameObject().name(), "Wall");
    EXPECT_EQ(hits[1].collider->gameObject().name(), "FarWall");
}

TEST_F(RaycastFixture, HitReportsTheRigidBody) {
    Rigidbody& rb = ball("Crate", {0, 0, 3}, 0.5f);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(app, {0, 0, 0}, {0, 0, 1}, hit));
    // The crate's surface at z = 2.5 comes before Pickup and Wall. The hit names the body
    // directly, so callers need not look it up from the collider.
    EXPECT_EQ(hit.rigidbody, &rb);
    EXPECT_NEAR(hit.distance, 2.5f, 2e-3f);
}

TEST_F(RaycastFixture, MovedAndDestroyedCollidersAreSeenAfterTheStep) {
    GameObject& wall = *app.Find("Wall");
    wall.transform().localPosition = {0, 0, 15};
    steps(1);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(app, {0, 0, 0}, {0, 0, 1}, hit));
    // The wall's centre is now at 15, so its front face is at 14.5, still ahead of FarWall at
    // 19.5.
    EXPECT_NEAR(hit.distance, 14.5f, 2e-3f);
    app.Destroy(wall);
    steps(1);
    ASSERT_TRUE(Physics::Raycast(app, {0, 0, 0}, {0, 0, 1}, hit));
    EXPECT_EQ(hit.collider->gameObject().name(), "FarWall");
}

}  // namespace
}  // namespace bm
