/*
 * Exercises the trigger and collision callbacks that components receive, and what becomes of
 * colliders and bodies when objects are disabled, destroyed, copied or dropped with a scene. A
 * test puts a ContactRecorder on one or both sides, advances the app with steps(), then compares
 * the strings the recorder collected in order of arrival. Trigger tests compare the whole log, so
 * an extra or misplaced event fails them; collision tests count one string instead.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/platform/physics/PhysicsTestSupport.h"

namespace bm {
namespace {

using test::ContactRecorder;
using test::PhysicsFixture;

// Counting one exact string pins down the number of hits without fixing what else the log may
// hold.
long count(const std::vector<std::string>& v, const std::string& s) { return std::count(v.begin(), v.end(), s); }

TEST_F(PhysicsFixture, TriggerReportsEnterAndExitOnceEach) {
    // Each mover crosses a trigger zone along X; both sides hear about it, once each way.
    GameObject& zone = box("Zone", {0, 0, 0}, {2, 2, 2}, true);
    auto& zoneLog = zone.AddComponent<ContactRecorder>();
    struct Mover {
        const char* name;
        bool controller;
    } movers[] = {{"Body", false}, {"Player", true}};
    for (const auto& m : movers) {
        SCOPED_TRACE(m.name);
        // The zone outlives both passes, so without this the second comparison would still see the
        // enter and exit of "Body".
        zoneLog.events.clear();
        GameObject& g = app.createObject(m.name);
        g.transform().localPosition = {-4, 0, 0};
        auto& log = g.AddComponent<ContactRecorder>();
        CharacterController* cc = nullptr;
        Rigidbody* rb = nullptr;
        if (m.controller) {
            cc = &g.AddComponent<CharacterController>();
        } else {
            g.AddComponent<SphereCollider>(0.5f);
            rb = &g.AddComponent<Rigidbody>();
            rb->useGravity = false;
            // 4 units per second for 100 steps of 0.02 s covers the same 8 units as the
            // controller's 100 moves of 0.08.
            rb->setVelocity({4, 0, 0});
        }
        for (int i = 0; i < 100; ++i) {  // two seconds: from x = −4 to x = +4
            if (cc) cc->Move({0.08f, 0, 0});
            steps(1);
        }
        EXPECT_EQ(zoneLog.events, (std::vector<std::string>{std::string("enter:") + m.name, std::string("exit:") + m.name}));
        EXPECT_EQ(log.events, (std::vector<std::string>{"enter:Zone", "exit:Zone"}));
        app.Destroy(g);
        steps(1);
    }
}

TEST_F(PhysicsFixture, StaticCollidersAndQueriesDoNotSetOffTriggers) {
    GameObject& zone = box("Zone", {0, 0, 0}, {2, 2, 2}, true);
    auto& log = zone.AddComponent<ContactRecorder>();
    // This floor spans y = -1 to -0.8, so it overlaps the bottom of the zone from the start, yet
    // neither side has a body.
    box("FloorInside", {0, -0.9f, 0}, {4, 0.2f, 4});
    RaycastHit hit;
    // At y = 0 the ray passes above the floor, so the zone is the one thing in its way and a hit
    // could come from nothing else.
    EXPECT_FALSE(Physics::Raycast(app, {-5, 0, 0}, {1, 0, 0}, hit, 10));  // a bullet flies through
    steps(5);
    EXPECT_TRUE(log.events.empty());
}

TEST_F(PhysicsFixture, DisablingOrDestroyingInsideAZoneGivesNoExit) {
    GameObject& zone = box("Zone", {0, 0, 0}, {2, 2, 2}, true);
    auto& log = zone.AddComponent<ContactRecorder>();
    Rigidbody& a = ball("A", {0, 0, 0});
    // A body created inside the zone still counts as entering on the first step.
    steps(1);
    EXPECT_EQ(log.events, (std::vector<std::string>{"enter:A"}));
    a.gameObject().SetActive(false);
    steps(2);
    a.gameObject().SetActive(true);  // back inside: a fresh enter
    steps(1);
    app.Destroy(a.gameObject());
    steps(3);
    // Neither the deactivation nor the destruction adds an exit. A zone that counts its occupants
    // by enters and exits would go on counting one that vanished inside.
    EXPECT_EQ(log.events, (std::vector<std::string>{"enter:A", "enter:A"}));
}

TEST_F(PhysicsFixture, CollisionEnterOnceWithContactPointsAndNormals) {
    GameObject& floor = box("Floor", {0, -0.5f, 0}, {20, 1, 20});
    auto& floorLog = floor.AddComponent<ContactRecorder>();
    // The underside starts 1.25 above the floor, so the fall takes about half a second and lands
    // at nearly 5 units per second, well over the 1.0 asked for below.
    Rigidbody& rb = ball("Grenade", {0, 1.5f, 0}, 0.25f, 1, true);
    auto& log = rb.gameObject().AddComponent<ContactRecorder>();
    steps(100);
    // Most of the 100 steps pass with the grenade already down, so a count of 1 shows that lasting
    // contact is not reported again.
    EXPECT_EQ(count(log.events, "hit:Floor"), 1);
    EXPECT_EQ(count(floorLog.events, "hit:Grenade"), 1);
    ASSERT_FALSE(log.collisions.empty());
    const Collision& c = log.collisions.front();
    EXPECT_EQ(c.collider, floor.GetComponent<Collider>());
    // The floor has a collider but no Rigidbody, so the other side's body is null and receivers
    // must check it.
    EXPECT_EQ(c.rigidbody, nullptr);
    ASSERT_FALSE(c.contacts.empty());
    EXPECT_NEAR(c.contacts[0].normal.y, 1.0f, 1e-2f);  // from the floor towards the grenade
    EXPECT_NEAR(c.contacts[0].point.y, 0.0f, 0.05f);
    EXPECT_EQ(c.contacts[0].thisCollider, rb.GetComponent<Collider>());
    EXPECT_GT(c.relativeVelocity.y, 1.0f);  // the floor rushes up at the falling grenade
    // The same contact as the floor hears it: the other body is now the grenade and the normal
    // points the opposite way.
    const Collision& f = floorLog.collisions.front();
    EXPECT_EQ(f.rigidbody, &rb);
    EXPECT_NEAR(f.contacts[0].normal.y, -1.0f, 1e-2f);
}

TEST_F(PhysicsFixture, BodyLosesContactAndHitsAgain) {
    box("Floor", {0, -0.5f, 0}, {20, 1, 20});
    Rigidbody& rb = ball("Ball", {0, 1, 0}, 0.5f, 1, true);
    auto& log = rb.gameObject().AddComponent<ContactRecorder>();
    steps(50);
    // At 5 units per second upwards the flight lasts about 2 × 5 / 9.81 = 1.02 s, or 51 steps, so
    // the 100 steps below include the second landing.
    rb.setVelocity({0, 5, 0});
    steps(100);
    EXPECT_EQ(count(log.events, "hit:Floor"), 2);
}

TEST_F(PhysicsFixture, SceneUnloadDropsTheScenesBodiesButKeepsSurvivors) {
    app.scenes().add(0, "Map", [](App& a) {
        GameObject& g = a.createObject("Crate");
        g.AddComponent<BoxCollider>();
        g.AddComponent<Rigidbody>();
    });
    app.scenes().add(1, "Empty", [](App&) {});
    app.LoadSceneNow(0);
    // Hub is made after the load and has no body, which gives two colliders but one body in the
    // counts below.
    GameObject& hub = sphere("Hub", {0, 10, 0}, 1);
    app.DontDestroyOnLoad(hub);
    steps(1);
    EXPECT_EQ(world.colliderCount(), 2u);
    EXPECT_EQ(world.bodyCount(), 1u);
    app.LoadSceneNow(1);
    // The counts are read straight after the load, before any step: the unloaded scene's entries
    // must already be gone by then.
    EXPECT_EQ(world.colliderCount(), 1u);
    EXPECT_EQ(world.bodyCount(), 0u);
    steps(1);
    // Hub's underside is at y = 9, within reach of the first ray. The second ray ends at the
    // origin, where the crate was created, and must find nothing left there.
    EXPECT_TRUE(Physics::Raycast(app, {0, 0, 0}, {0, 1, 0}, 20));
    EXPECT_FALSE(Physics::Raycast(app, {0, -5, 0}, {0, 1, 0}, 5));
}

TEST_F(PhysicsFixture, CopiedObjectsGetTheirOwnBodies) {
    Rigidbody& rb = ball("Ball", {0, 0, 0});
    rb.setVelocity({1, 0, 0});
    // The copy is taken while the ball already moves, and nobody sets a velocity on it. Reaching x
    // = 1 after 50 steps shows that it inherited the speed, and keeping y = 5 that it moves on its
    // own.
    GameObject& copy = app.Instantiate(rb.gameObject(), {0, 5, 0}, Quaternion::identity());
    steps(50);
    EXPECT_NEAR(rb.transform().position().x, 1.0f, 1e-3f);
    EXPECT_NEAR(copy.transform().position().x, 1.0f, 1e-3f);
    EXPECT_NEAR(copy.transform().position().y, 5.0f, 1e-4f);
    EXPECT_EQ(world.bodyCount(), 2u);
}

}  // namespace
}  // namespace bm
