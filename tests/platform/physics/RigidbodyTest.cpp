/*
 * Checks how rigid bodies respond to forces, gravity, drag and explosions, which pairs may
 * collide, and how kinematic and teleported bodies behave. Pushes and settings are applied between
 * steps, and their effect is read after steps() has run. Most expected values come from plain
 * formulas with a step of 0.02 s, so 50 steps make one second. Where several bodies share a world
 * they are spaced apart, unless contact is the point of the test.
 */
#include <gtest/gtest.h>

#include "tests/platform/physics/PhysicsTestSupport.h"

namespace bm {
namespace {

using test::PhysicsFixture;

// The four modes differ in whether mass and step length count. With mass 2 and a push of 4,
// Impulse gives 4 / 2 = 2, VelocityChange gives 4, Force gives 4 / 2 × 0.02 = 0.04 and
// Acceleration gives 4 × 0.02 = 0.08.
TEST_F(PhysicsFixture, ForceModesChangeVelocityAsEnginesDefine) {
    const float dt = app.time().fixedDeltaTime;
    struct Case {
        ForceMode mode;
        float expectedSpeed;  // mass 2, push of 4 along X
    } cases[] = {
        {ForceMode::Impulse, 2.0f},
        {ForceMode::VelocityChange, 4.0f},
        {ForceMode::Force, 2.0f * dt},
        {ForceMode::Acceleration, 4.0f * dt},
    };
    int i = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        Rigidbody& rb = ball("Body" + std::to_string(i), {0, 0, 10.0f * static_cast<float>(i)}, 0.5f, 2.0f);
        ++i;
        const Vector3 start = rb.transform().position();
        rb.AddForce({4, 0, 0}, c.mode);
        steps(1);
        EXPECT_NEAR(rb.velocity().x, c.expectedSpeed, 1e-4f);
        // The position already moves with the new velocity in the step that applies the push: an
        // impulse to speed 2 shifts the body by 0.04 at once.
        EXPECT_NEAR(rb.transform().position().x - start.x, c.expectedSpeed * dt, 1e-4f);
        steps(1);  // the push is spent: the speed stays
        EXPECT_NEAR(rb.velocity().x, c.expectedSpeed, 1e-4f);
        app.Destroy(rb.gameObject());
    }
}

TEST_F(PhysicsFixture, ImpulseMovesABodyTheExpectedDistance) {
    Rigidbody& rb = ball("Crate", {0, 0, 0}, 0.5f, 4.0f);
    rb.AddForce({0, 0, 8}, ForceMode::Impulse);  // 2 units per second
    steps(50);                                  // one second
    EXPECT_NEAR(rb.transform().position().z, 2.0f, 1e-3f);
    EXPECT_NEAR(rb.transform().position().x, 0.0f, 1e-5f);
}

TEST_F(PhysicsFixture, GravityAndDrag) {
    Rigidbody& falling = ball("Falling", {0, 100, 0}, 0.5f, 1, true);
    Rigidbody& floating = ball("Floating", {10, 100, 0}, 0.5f, 1, false);
    Rigidbody& braked = ball("Braked", {20, 100, 0}, 0.5f, 1, false);
    braked.drag = 5;
    braked.setVelocity({1, 0, 0});
    steps(50);
    EXPECT_NEAR(falling.velocity().y, -9.81f, 1e-3f);
    EXPECT_NEAR(floating.velocity().y, 0.0f, 1e-6f);
    // Each step divides the speed by 1 + 0.02 × 5 = 1.1, so after 50 steps about 0.0085 of it is
    // left. A continuous decay would give a different figure.
    const float expected = std::pow(1.0f / (1.0f + 0.02f * 5.0f), 50.0f);
    EXPECT_NEAR(braked.velocity().x, expected, 1e-4f);
    Physics::setGravity(app, {0, -1, 0});
    // The ball already falls at 9.81, so the new gravity shows in the change of speed, not in the
    // speed itself.
    const float before = falling.velocity().y;
    steps(50);
    EXPECT_NEAR(falling.velocity().y - before, -1.0f, 1e-3f);
}

TEST_F(PhysicsFixture, ExplosionLiftsAndFallsOffWithDistance) {
    // Bodies level with the blast, each on its own side so that they never touch; the distance
    // that counts is to the nearest point of the collider (centre distance − 0.5).
    const float distances[] = {1.5f, 2.5f, 4.0f, 6.0f};
    const Vector3 sides[] = {{1, 0, 0}, {0, 0, 1}, {-1, 0, 0}, {0, 0, -1}};
    std::vector<Rigidbody*> bodies;
    for (int i = 0; i < 4; ++i) bodies.push_back(&ball("B" + std::to_string(i), sides[i] * distances[i], 0.5f, 1.0f));
    // The arguments are strength 10, centre, radius 5 and an upward shift of 3. All bodies are
    // pushed before the single step below, so they share the same starting conditions.
    for (auto* rb : bodies) rb->AddExplosionForce(10, Vector3::zero(), 5, 3, ForceMode::Impulse);
    steps(1);
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        SCOPED_TRACE(distances[i]);
        const Vector3 v = bodies[i]->velocity();
        const float surface = distances[i] - 0.5f;
        // The farthest body has its surface at 5.5, outside the radius, and must not move at all,
        // hence the exact comparison.
        if (surface > 5) {
            EXPECT_EQ(v, Vector3::zero());
            continue;
        }
        // Strength 10 × (1 − d / r), from an apparent centre 3 units below the blast.
        EXPECT_NEAR(v.magnitude(), 10 * (1 - surface / 5), 1e-3f);
        const float outwards = Vector3::Dot(v, sides[i]);
        EXPECT_GT(v.y, 0);
        EXPECT_GT(outwards, 0);
        // Strength follows the distance to the surface, but the direction follows the centre. For
        // the first body, surface distance 1 gives 10 × 0.8 = 8, and the slope is 3 / 1.5 = 2,
        // twice as much up as outwards.
        EXPECT_NEAR(v.y / outwards, 3 / distances[i], 1e-3f);
        if (i > 0) {
            EXPECT_LT(v.magnitude(), bodies[i - 1]->velocity().magnitude());
        }
    }
}

TEST_F(PhysicsFixture, ExplosionAsAForceActsOverOneStep) {
    Rigidbody& rb = ball("Crate", {2, 0, 0}, 0.5f, 2.0f);
    rb.AddExplosionForce(10, Vector3::zero(), 5, 0);  // Force mode: 10 × 0.7 / 2 kg × 0.02 s
    steps(1);
    // The surface is at 1.5, so the factor is 1 - 1.5 / 5 = 0.7 and the speed 0.07. With no upward
    // shift the push stays level, so y remains zero.
    EXPECT_NEAR(rb.velocity().x, 10 * 0.7f / 2 * 0.02f, 1e-5f);
    EXPECT_NEAR(rb.velocity().y, 0.0f, 1e-6f);
}

TEST_F(PhysicsFixture, IgnoredPairsDoNotCollide) {
    box("Floor", {0, -0.5f, 0}, {20, 1, 20});
    struct Case {
        bool ignore;
        bool landsOnFloor;
    } cases[] = {{false, true}, {true, false}};
    float x = -5;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ignore);
        Rigidbody& rb = ball("Ball", {x, 2, 0}, 0.5f, 1, true);
        // The first ball is left lying on the floor, so the second is dropped 5 units to the side
        // and cannot land on it.
        x += 5;
        if (c.ignore)
            Physics::IgnoreCollision(*rb.GetComponent<Collider>(), *app.Find("Floor")->GetComponent<Collider>());
        steps(100);
        if (c.landsOnFloor) {
            EXPECT_NEAR(rb.transform().position().y, 0.5f, 0.05f);
        } else {
            // Two seconds of free fall cover nearly 20 units, so a ball that passes the floor ends
            // far below -5.
            EXPECT_LT(rb.transform().position().y, -5.0f);
        }
    }
}

TEST_F(PhysicsFixture, IgnoringAPairThatAlreadyTouchesAndUndoingIt) {
    GameObject& floor = box("Floor", {0, -0.5f, 0}, {20, 1, 20});
    Rigidbody& rb = ball("Ball", {0, 0.6f, 0}, 0.5f, 1, true);
    steps(25);
    ASSERT_NEAR(rb.transform().position().y, 0.5f, 0.05f);
    Collider& a = *rb.GetComponent<Collider>();
    Collider& b = *floor.GetComponent<Collider>();
    Physics::IgnoreCollision(a, b);
    EXPECT_TRUE(Physics::GetIgnoreCollision(a, b));
    steps(10);
    // Ten steps of free fall cover about 9.81 × 0.02² × 55 = 0.216, taking the ball from 0.5 to
    // about 0.284. The margin is thin: nine steps would cover just 0.177 and leave it above 0.3.
    EXPECT_LT(rb.transform().position().y, 0.3f);
    Physics::IgnoreCollision(a, b, false);
    // The arguments are swapped on purpose of the check: an ignored pair has no order.
    EXPECT_FALSE(Physics::GetIgnoreCollision(b, a));
    // The ball has sunk into the floor by now, so it is lifted clear and stopped before the
    // restored contact is tried.
    rb.transform().setPosition({0, 1, 0});
    rb.setVelocity(Vector3::zero());
    steps(50);
    EXPECT_NEAR(rb.transform().position().y, 0.5f, 0.05f);
}

TEST_F(PhysicsFixture, IgnoredLayersDoNotCollide) {
    box("Floor", {0, -0.5f, 0}, {20, 1, 20}).setLayer(9);
    Rigidbody& rb = ball("Ball", {0, 2, 0}, 0.5f, 1, true);
    rb.gameObject().setLayer(10);
    // The rule is given per layer, so neither collider has to be named; both objects were put on
    // their layers beforehand.
    Physics::IgnoreLayerCollision(app, 9, 10);
    steps(100);
    EXPECT_LT(rb.transform().position().y, -5.0f);
}

TEST_F(PhysicsFixture, KinematicBodiesFollowTheirTransformAndPushOthers) {
    GameObject& pusher = box("Pusher", {0, 0, 0}, {1, 1, 1});
    Rigidbody& kin = pusher.AddComponent<Rigidbody>();
    kin.isKinematic = true;
    Rigidbody& ball1 = ball("Ball", {1.2f, 0, 0}, 0.5f);
    for (int i = 0; i < 25; ++i) {
        // Each step asks for a place 0.05 further on, and 25 of them add up to the 1.25 checked
        // below. The gap to the ball is 0.2, so contact begins after about four steps.
        kin.MovePosition(kin.position() + Vector3(0.05f, 0, 0));
        steps(1);
    }
    EXPECT_NEAR(pusher.transform().position().x, 1.25f, 1e-4f);
    EXPECT_GT(ball1.transform().position().x, 1.6f);
    // Making a resting dynamic body kinematic freezes it where it is.
    Rigidbody& dropped = ball("Dropped", {10, 5, 0}, 0.5f, 1, true);
    steps(10);
    dropped.isKinematic = true;
    const Vector3 frozen = dropped.transform().position();
    steps(20);
    // Ten steps leave the ball in mid-fall, so an exact match shows that neither its speed nor
    // gravity moves it once it is kinematic.
    EXPECT_EQ(dropped.transform().position(), frozen);
}

TEST_F(PhysicsFixture, TeleportingAndVelocitySurviveColliderChanges) {
    Rigidbody& rb = ball("Ball", {0, 0, 0});
    rb.setVelocity({1, 0, 0});
    steps(1);
    // The teleport and the radius change both fall between two steps, so the rebuilt body has to
    // take up the new place and still carry the old velocity: 50 + 1 × 0.02 = 50.02.
    rb.transform().setPosition({50, 0, 0});
    auto* s = rb.GetComponent<SphereCollider>();
    s->radius = 2;  // rebuilds the body at the next step
    steps(1);
    EXPECT_NEAR(rb.transform().position().x, 50.02f, 1e-4f);
    EXPECT_NEAR(rb.velocity().x, 1.0f, 1e-4f);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(app, {60, 0, 0}, {-1, 0, 0}, hit));
    // The ray stops at the new radius of 2, so the query sees the rebuilt shape: 60 - 52.02 =
    // 7.98.
    EXPECT_NEAR(hit.distance, 60 - 50.02f - 2, 2e-3f);
}

}  // namespace
}  // namespace bm
