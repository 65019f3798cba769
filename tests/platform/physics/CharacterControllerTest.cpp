#include <gtest/gtest.h>

#include "tests/platform/physics/PhysicsTestSupport.h"

namespace bm {
namespace {

using test::PhysicsFixture;

struct ControllerFixture : PhysicsFixture {
    CharacterController* cc = nullptr;
    void SetUp() override {
        box("Floor", {0, -0.5f, 0}, {40, 1, 40});  // top at y = 0
        GameObject& p = app.createObject("Player");
        p.transform().localPosition = {0, 1.5f, 0};
        cc = &p.AddComponent<CharacterController>();  // height 2, radius 0.5, centre at the origin
    }
    Vector3 pos() const { return cc->transform().position(); }
    // Falls for `frames` frames with a constant push `motion` per frame plus a little gravity.
    void walk(Vector3 perFrame, int frames) {
        for (int i = 0; i < frames; ++i) {
            cc->Move(perFrame + Vector3(0, -0.1f, 0));
            steps(1);
        }
    }
};

TEST_F(ControllerFixture, StandsOnTheFloor) {
    walk(Vector3::zero(), 20);
    EXPECT_TRUE(cc->isGrounded());
    EXPECT_NEAR(pos().y, 1.0f + cc->skinWidth, 0.01f);
    EXPECT_NEAR(cc->groundNormal().y, 1.0f, 1e-3f);
    EXPECT_EQ(cc->collisionFlags() & CollidedBelow, CollidedBelow);
    const float y = pos().y;
    walk(Vector3::zero(), 20);
    EXPECT_NEAR(pos().y, y, 1e-3f);
    EXPECT_NEAR(cc->velocity().y, 0.0f, 1e-2f);
}

TEST_F(ControllerFixture, SlidesAlongAWall) {
    box("Wall", {2, 1, 0}, {1, 4, 40});  // face at x = 1.5
    walk(Vector3::zero(), 10);
    walk(Vector3(0.1f, 0, 0.1f), 40);    // pushing diagonally into the wall
    EXPECT_NEAR(pos().x, 1.5f - 0.5f - cc->skinWidth, 0.02f);
    EXPECT_NEAR(pos().z, 4.0f, 0.05f);   // the along-wall part is kept in full
    EXPECT_EQ(cc->collisionFlags() & CollidedSides, CollidedSides);
    EXPECT_TRUE(cc->isGrounded());
    EXPECT_NEAR(cc->velocity().z, 0.1f / 0.02f, 0.05f);
    EXPECT_NEAR(cc->velocity().x, 0.0f, 0.01f);
}

TEST_F(ControllerFixture, ClimbsStepsUpToTheStepOffset) {
    struct Case {
        float stepHeight;
        bool climbs;
    } cases[] = {{0.1f, true}, {0.3f, true}, {0.5f, false}, {1.0f, false}};
    float z = -15;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stepHeight);
        GameObject& step = box("Step", {0, c.stepHeight / 2, z + 3}, {4, c.stepHeight, 2});  // front at z + 2
        cc->transform().setPosition({0, 1.2f, z});
        walk(Vector3::zero(), 10);
        ASSERT_TRUE(cc->isGrounded());
        walk(Vector3(0, 0, 0.05f), 60);  // three units forward
        if (c.climbs) {
            EXPECT_GT(pos().z, z + 2.9f);
            EXPECT_NEAR(pos().y, c.stepHeight + 1.0f + cc->skinWidth, 0.02f);
        } else {
            // Stopped in front of the step (its nose meets the bottom sphere or the cylinder).
            EXPECT_LT(pos().z, z + 2 - 0.45f);
            EXPECT_GT(pos().z, z + 2 - 0.5f - cc->skinWidth - 0.02f);
            EXPECT_NEAR(pos().y, 1.0f + cc->skinWidth, 0.02f);
        }
        EXPECT_TRUE(cc->isGrounded());
        app.Destroy(step);
        z += 8;
        steps(1);
    }
}

TEST_F(ControllerFixture, WalksUpGentleSlopesButNotSteepOnes) {
    struct Case {
        float degrees;
        bool climbs;
    } cases[] = {{30, true}, {60, false}};
    float x = -12;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.degrees);
        GameObject& ramp = box("Ramp", {x, 0, 6}, {4, 0.2f, 12});
        ramp.transform().setEulerAngles({-c.degrees, 0, 0});  // rising towards +z
        cc->transform().setPosition({x, 1.2f, 4});  // the ramp meets the floor near z = 5.8
        walk(Vector3::zero(), 10);
        walk(Vector3(0, 0, 0.05f), 100);
        if (c.climbs) {
            EXPECT_GT(pos().y, 2.0f);
        } else {
            EXPECT_LT(pos().y, 1.0f + cc->skinWidth + 0.35f);
        }
        app.Destroy(ramp);
        x += 12;
        steps(1);
    }
}

TEST_F(ControllerFixture, HeadHitsTheCeiling) {
    box("Ceiling", {0, 3, 0}, {10, 0.2f, 10});  // underside at y = 2.9
    walk(Vector3::zero(), 10);
    const CollisionFlags f = cc->Move({0, 1.5f, 0});
    EXPECT_EQ(f & CollidedAbove, CollidedAbove);
    EXPECT_NEAR(pos().y + 1.0f, 2.9f - cc->skinWidth, 0.02f);
}

TEST_F(ControllerFixture, IgnoresItsOwnHierarchyAndTriggers) {
    GameObject& hitbox = app.createObject("Head", &cc->gameObject());
    hitbox.transform().localPosition = {0, 0.5f, 0.3f};
    hitbox.AddComponent<SphereCollider>(0.3f);
    box("Zone", {0, 1, 2}, {2, 2, 1}, true);
    walk(Vector3::zero(), 10);
    walk(Vector3(0, 0, 0.1f), 30);
    EXPECT_NEAR(pos().z, 3.0f, 0.05f);
}

TEST_F(ControllerFixture, PushesOutOfAnOverlapAndBlocksOthers) {
    walk(Vector3::zero(), 10);
    GameObject& other = app.createObject("Other");
    other.transform().localPosition = {3, 1.08f, 0};
    auto& cc2 = other.AddComponent<CharacterController>();
    for (int i = 0; i < 40; ++i) {
        cc2.Move({-0.1f, -0.1f, 0});
        steps(1);
    }
    // Two capsules of radius 0.5 end a little more than one unit apart.
    EXPECT_NEAR(other.transform().position().x - pos().x, 1.0f + cc->skinWidth, 0.03f);
    // A box appears around the first one's feet: the next move lifts it clear.
    box("Crate", {0, 0.2f, 0}, {0.5f, 0.4f, 0.5f});
    steps(1);
    cc->Move({0, -0.01f, 0});
    EXPECT_GT(pos().y - 1.0f, 0.35f);
}

}  // namespace
}  // namespace bm
