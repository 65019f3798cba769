// Bullets, grenades and explosions in a small physics world.
#include <gtest/gtest.h>

#include "platform/physics/BoxCollider.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"
#include "tests/fixtures/TestApp.h"
#include "tests/fixtures/weapons/WeaponFixtures.h"
#include "weapons/Bullet.h"
#include "weapons/ExplosionDamage.h"
#include "weapons/Projectile.h"

namespace bm {
namespace {

// A world without a player or weapon, where bullets and explosions come straight from templates
// and time moves in steps of 0.02 s.
struct World : ::testing::Test {
    static constexpr float kDt = 0.02f;
    // Declared before app, because app's options use its path; members are destroyed in reverse,
    // so the directory also outlives the app.
    test::TempDir dir;
    App app{test::testOptions(dir.path())};
    World() {
        installPhysics(app);
        test::registerWeaponTemplates(app);
        // The marks bear other names than their templates, so count() finds them by "MetalMark"
        // while "Metal" serves as template name and surface tag.
        app.templates().add("Metal", [](App& a) -> GameObject& { return a.createObject("MetalMark"); });
        app.templates().add("Sparks", [](App& a) -> GameObject& { return a.createObject("SparksMark"); });
    }
    // Sets doDamage before the next frame, so the bullet's first step already sees it. The
    // returned Ref turns false once the bullet is destroyed, which is how the tests see it vanish.
    Ref<GameObject> fire(const char* name, Vector3 at, Vector3 direction, bool damage) {
        GameObject* b = app.InstantiateTemplate(name, at, Quaternion::LookRotation(direction));
        b->GetComponent<Bullet>()->doDamage = damage;
        return Ref<GameObject>(b);
    }
    // The size is the full edge length: a wall at z 50 that is 1 thick has its near face at 49.5.
    GameObject& wall(const char* name, Vector3 at, Vector3 size, const char* tag = "Untagged") {
        GameObject& g = app.createObject(name);
        g.setTag(tag);
        g.transform().localPosition = at;
        g.AddComponent<BoxCollider>(size);
        return g;
    }
    void run(double seconds) {
        // The small deduction keeps rounding in the summed frame times from adding a frame:
        // run(0.2) is ten frames.
        const double end = app.time().time + seconds - 1e-6;
        while (app.time().time < end) app.frame(kDt);
    }
    // Skips objects already marked destroyed but still listed. The callback returns true to go on
    // to the next object.
    int count(const char* name) const {
        int n = 0;
        app.forEachObject([&](GameObject& g) {
            if (g.name() == name && !g.isDestroyed()) ++n;
            return true;
        });
        return n;
    }
};

// 1450 units in 2.9 s is 500 a second, or 10 a frame, so the tolerance of 15 allows for a frame
// more or less. The two checks place the end of its life between 2.9 and 3.1 s.
TEST_F(World, BulletThatHitsNothingIsGoneAfterItsLifeAboutFifteenHundredUnitsAway) {
    Ref<GameObject> b = fire("Bullet", Vector3::zero(), Vector3::forward(), true);
    run(2.9);
    ASSERT_TRUE(b);
    EXPECT_NEAR(b->transform().position().z, 1450.0f, 15.0f);
    run(0.2);
    EXPECT_FALSE(b);
}

TEST_F(World, HitStopsTheBulletMarksTheSurfaceAndItVanishesOneSecondLater) {
    GameObject& target = wall("Target", {0, 0, 50}, {10, 10, 1}, "Metal");
    auto& recorder = target.AddComponent<test::DamageRecorder>();
    // The owner has no collider, so a hit it records can only have come up from its child.
    GameObject& parent = app.createObject("Owner");
    auto& upstream = parent.AddComponent<test::DamageRecorder>();
    target.transform().SetParent(&parent.transform());
    Ref<GameObject> b = fire("Bullet", Vector3::zero(), Vector3::forward(), true);
    // Only names equal to the tag of the surface leave a mark: "Metal" is listed twice and gives
    // two, "Sparks" gives none.
    b->GetComponent<Bullet>()->impactObjects = {"Sparks", "Metal", "Metal"};
    // The wall is about 0.1 s away, so the hit is past but the bullet's last second still runs.
    run(0.2);
    ASSERT_TRUE(b);
    EXPECT_TRUE(b->GetComponent<Bullet>()->hasHit);
    // At 10 units a frame the bullet would step past the near face, so this shows that it is put
    // back at the point of contact, 50 less half the thickness.
    EXPECT_NEAR(b->transform().position().z, 49.5f, 1e-3f);
    EXPECT_EQ(recorder.hits, std::vector<float>{20});
    EXPECT_EQ(upstream.hits, std::vector<float>{20}) << "damage goes up the hierarchy";
    EXPECT_EQ(count("MetalMark"), 2) << "every mark named like the tag";
    EXPECT_EQ(count("SparksMark"), 0);
    run(0.5);
    EXPECT_NEAR(b->transform().position().z, 49.5f, 1e-3f) << "a bullet that hit moves no further";
    EXPECT_EQ(recorder.hits.size(), 1u);
    // This makes 1.3 s since the shot and about 1.2 s since the hit.
    run(0.6);
    EXPECT_FALSE(b);
}

// With doDamage off a bullet still pushes and marks what it hits; only the damage message is left
// out.
TEST_F(World, RemoteBulletStopsPushesAndMarksButSendsNoDamage) {
    GameObject& crate = app.createObject("Crate");
    crate.setTag("Metal");
    crate.transform().localPosition = {0, 0, 30};
    crate.AddComponent<BoxCollider>(Vector3(2, 2, 2));
    auto& body = crate.AddComponent<Rigidbody>();
    // Without gravity or other forces the velocity read at the end comes from the bullet's push
    // alone.
    body.useGravity = false;
    auto& recorder = crate.AddComponent<test::DamageRecorder>();
    app.frame(kDt);
    Ref<GameObject> b = fire("Bullet", Vector3::zero(), Vector3::forward(), false);
    b->GetComponent<Bullet>()->impactObjects = {"Metal"};
    run(0.2);
    EXPECT_TRUE(b->GetComponent<Bullet>()->hasHit);
    EXPECT_TRUE(recorder.hits.empty());
    EXPECT_EQ(count("MetalMark"), 1);
    EXPECT_NEAR(body.velocity().z, 10.0f, 0.5f) << "impulse of impactForce on a 1 kg body";
}

TEST_F(World, PlayerTaggedObjectStopsTheBulletButTakesNoDamage) {
    GameObject& me = wall("Me", {0, 0, 20}, {2, 2, 2}, "Player");
    auto& recorder = me.AddComponent<test::DamageRecorder>();
    Ref<GameObject> b = fire("Bullet", Vector3::zero(), Vector3::forward(), true);
    run(0.2);
    EXPECT_TRUE(b->GetComponent<Bullet>()->hasHit);
    EXPECT_TRUE(recorder.hits.empty());
}

// Damage falls in a straight line with the distance to the nearest point of the box, not to its
// centre. The box at 3 has its near face at 2.5, half the radius of 5, and takes 50 of 100; the
// one at 5.5 has its face at 5 and takes 0.
TEST_F(World, ExplosionDamageFallsOffToZeroAtTheRadius) {
    struct Case {
        const char* label;
        Vector3 at;
        float expected;
    } cases[] = {
        {"centre inside the box", {0.3f, 0, 0}, 100},
        {"box 2.5 away", {3.0f, 0, 0}, 50},
        {"box exactly at the radius", {0, 0, 5.5f}, 0},  // off the line of the others, which would shield it
    };
    // Filled in the order of the cases, so one index serves both below.
    std::vector<test::DamageRecorder*> recorders;
    for (const Case& c : cases) {
        GameObject& g = wall(c.label, c.at, {1, 1, 1});
        recorders.push_back(&g.AddComponent<test::DamageRecorder>());
    }
    GameObject* e = app.InstantiateTemplate("Explosion", Vector3::zero());
    ASSERT_NE(e, nullptr);
    app.frame(kDt);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].label);
        // The box at the radius must record a hit too, one of 0 damage.
        ASSERT_EQ(recorders[i]->hits.size(), 1u);
        EXPECT_NEAR(recorders[i]->hits[0], cases[i].expected, 1e-3f);
    }
}

TEST_F(World, RemoteExplosionPushesBodiesButDealsNoDamage) {
    GameObject& g = app.createObject("Barrel");
    g.transform().localPosition = {2, 0, 0};
    g.AddComponent<SphereCollider>(0.5f);
    auto& body = g.AddComponent<Rigidbody>();
    body.useGravity = false;
    auto& recorder = g.AddComponent<test::DamageRecorder>();
    app.frame(kDt);
    GameObject* e = app.InstantiateTemplate("Explosion", Vector3::zero());
    // Set before the first frame, in which the explosion would otherwise deal its damage.
    e->GetComponent<ExplosionDamage>()->isRemote = true;
    app.frames(2, kDt);
    EXPECT_TRUE(recorder.hits.empty());
    // The default power of 10 as a force over one step: a small push on this 1 kg body.
    EXPECT_GT(body.velocity().x, 0.0f);
    // A force of 10 over 0.02 s gives 1 kg at most about 0.2, whereas the same 10 as an impulse
    // would give far more than this bound.
    EXPECT_LT(body.velocity().x, 0.5f);
    EXPECT_GT(body.velocity().y, 0.0f) << "the upward modifier lifts";
    // Taken while the burst still exists; the raw pointer must not be used once it is gone.
    Ref<GameObject> burst(e);
    run(2.1);
    EXPECT_FALSE(burst) << "the burst goes after explosionTimeout";
}

// Adds a floor that records damage. The World constructor runs first, so physics and the templates
// are ready when the floor is made.
struct Grenades : World {
    test::DamageRecorder* floorDamage = nullptr;
    Grenades() {
        GameObject& floor = test::addFloor(app);
        floorDamage = &floor.AddComponent<test::DamageRecorder>();
    }
    // A destroyDelay of 0 means a burst on contact, a greater one a fuse in seconds. Delay and
    // velocity are set before the grenade's first frame.
    Ref<GameObject> launch(float destroyDelay, Vector3 velocity, Vector3 at = {0, 1, 0}) {
        GameObject* g = app.InstantiateTemplate("Grenade", at);
        g->GetComponent<Projectile>()->destroyDelay = destroyDelay;
        g->GetComponent<Rigidbody>()->setVelocity(velocity);
        return Ref<GameObject>(g);
    }
};

TEST_F(Grenades, BurstsOnFirstContactWithoutADelay) {
    Ref<GameObject> g = launch(0, {0, -5, 0});
    int frames = 0;
    // The limit ends the loop if the grenade never bursts. At 5 units a second it covers a unit in
    // ten frames, so fewer than 20 is ample.
    while (g && frames < 100) {
        app.frame(kDt);
        ++frames;
    }
    EXPECT_LT(frames, 20);
    EXPECT_EQ(count("Explosion"), 1);
    // The new explosion deals its damage in a frame of its own, so one more must pass before the
    // floor's record is read.
    app.frame(kDt);
    ASSERT_EQ(floorDamage->hits.size(), 1u);
    EXPECT_GT(floorDamage->hits[0], 0.0f);
}

TEST_F(Grenades, WithADelayItBouncesAndBurstsOnTime) {
    Ref<GameObject> g = launch(2, {0, -5, 0});
    // Long enough to reach the floor many times over, yet short of the 2 s fuse; the next 0.15 s
    // pass it.
    run(1.9);
    EXPECT_TRUE(g) << "contact does not set it off";
    run(0.15);
    EXPECT_FALSE(g);
    EXPECT_EQ(count("Explosion"), 1);
}

// Without a contact no rotation is stored, so the burst takes the identity. The checks at 2.9 and
// 3.1 s enclose the grenade's default time.
TEST_F(Grenades, UntouchedGrenadeBurstsAfterTimeOutWithNoRotation) {
    GameObject* raw = app.InstantiateTemplate("Grenade", {0, 50, 0});
    // Keeps it level at height 50, so it can't touch the floor before its time is up.
    raw->GetComponent<Rigidbody>()->useGravity = false;
    raw->GetComponent<Rigidbody>()->setVelocity({1, 0, 0});
    GameObject& trail = app.createObject("Trail", raw);
    Ref<GameObject> g(raw);
    run(2.9);
    EXPECT_TRUE(g);
    EXPECT_FALSE(g->GetComponent<Projectile>()->rotation.has_value());
    run(0.2);
    EXPECT_FALSE(g);
    GameObject* burst = app.Find("Explosion");
    ASSERT_NE(burst, nullptr);
    EXPECT_EQ(burst->transform().rotation(), Quaternion::identity());
    EXPECT_FALSE(trail.isDestroyed()) << "children stay in the scene";
    EXPECT_EQ(trail.parent(), nullptr);
}

TEST_F(Grenades, GoesOffOnlyOnceWhateverSetsItOff) {
    // High and at rest, so it touches nothing in the one frame played and the two calls alone set
    // it off.
    Ref<GameObject> g = launch(0, Vector3::zero(), {0, 20, 0});
    auto* p = g->GetComponent<Projectile>();
    p->Kill();  // a contact and the timer in the same step, or two contacts
    p->Kill();
    app.frame(kDt);
    EXPECT_FALSE(g);
    EXPECT_EQ(count("Explosion"), 1);
}

// The burst's up axis follows the surface normal, which on a level floor is straight up.
TEST_F(Grenades, ContactTurnsTheBurstAwayFromTheSurface) {
    launch(0, {0, -5, 0});
    run(0.5);
    GameObject* burst = app.Find("Explosion");
    ASSERT_NE(burst, nullptr);
    EXPECT_NEAR(Vector3::Angle(burst->transform().up(), Vector3::up()), 0.0f, 1.0f);
}

}  // namespace
}  // namespace bm
