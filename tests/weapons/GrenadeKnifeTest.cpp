// The grenade launcher's shot and two-stage reload, and the knife's stab.
#include <gtest/gtest.h>

#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "tests/fixtures/weapons/RigTest.h"
#include "weapons/Bullet.h"
#include "weapons/Projectile.h"
#include "weapons/WeaponAnimation.h"

namespace bm {
namespace {

using test::RigTest;

// Drives a rig with one weapon through the simulated key G and checks what comes out, counting
// grenades as Projectile objects and knife blows as Bullet objects. Each fixture builds its rig in
// SetUp and keeps a pointer to that weapon; the tests then alter its settings, queue input, step
// frames and read the state. The number of frames between a key and a check is part of what is
// tested, because both weapons act in two stages.
struct Launcher : RigTest {
    WeaponScript* gun = nullptr;
    void SetUp() override {
        test::RigOptions o;
        o.weapons = {{"Launcher", WeaponKind::GRENADE_LAUNCHER}};
        build(o);
        gun = rig.weapons[0];
    }
    std::vector<Projectile*> grenades() const { return app.FindObjectsOfType<Projectile>(); }
};

TEST_F(Launcher, HoldingFireLaunchesOneGrenadePerSecond) {
    const int start = gun->grenadeLauncher.ammoCount;
    ASSERT_EQ(start, 20);
    input().press(KeyCode::G);
    frames(1);
    std::vector<double> launches;
    int last = start;
    // With launches a second apart, 5.5 seconds leave room for the five required below, which give
    // at least four intervals to measure.
    while (app.time().time < 5.5) {
        app.frame(kDt);
        if (gun->grenadeLauncher.ammoCount != last) {
            // Comparing with the previous count also catches two grenades leaving within one
            // frame, which the launch times alone would hide.
            EXPECT_EQ(gun->grenadeLauncher.ammoCount, last - 1) << "one grenade at a time";
            last = gun->grenadeLauncher.ammoCount;
            launches.push_back(app.time().time);
        }
    }
    ASSERT_GE(launches.size(), 5u);
    for (std::size_t i = 1; i < launches.size(); ++i)
        EXPECT_NEAR(launches[i] - launches[i - 1], 1.0, 0.05) << "launch " << i;
}

TEST_F(Launcher, GrenadeLeavesAtTwentyUnitsPerSecondAndIgnoresTheShooter) {
    input().tap(KeyCode::G);
    frames(2);
    auto gs = grenades();
    ASSERT_EQ(gs.size(), 1u);
    auto* body = gs[0]->GetComponent<Rigidbody>();
    auto* own = gs[0]->GetComponent<Collider>();
    const Vector3 expected = gun->transform().forward() * 20.0f;
    EXPECT_NEAR(Vector3::Distance(body->velocity(), expected), 0.0f, 0.5f);  // one step of gravity at most
    EXPECT_FALSE(gs[0]->isRemote);
    for (Collider* c : rig.root->GetComponentsInChildren<Collider>(true))
        EXPECT_TRUE(Physics::GetIgnoreCollision(*own, *c)) << c->gameObject().name();
}

TEST_F(Launcher, LastGrenadeStartsNoReloadAndTheEmptyPoolRefuses) {
    // One grenade in the pool makes the first shot empty it. G stays pressed through the two
    // seconds that follow, so the gun keeps being asked to fire, and a relay count still at 1
    // shows that a refused shot gives no feedback either.
    gun->grenadeLauncher.ammoCount = 1;
    input().press(KeyCode::G);
    frames(3);
    EXPECT_EQ(gun->grenadeLauncher.ammoCount, 0);
    EXPECT_FALSE(gun->isReload);
    EXPECT_EQ(gun->GetComponent<test::RecordingRelay>()->fired, 1);
    run(2.0);
    EXPECT_EQ(gun->grenadeLauncher.ammoCount, 0);
    EXPECT_EQ(gun->GetComponent<test::RecordingRelay>()->fired, 1);
}

TEST_F(Launcher, ShotDelayStartsTheReloadWithTheFeedbackBeforeTheLaunch) {
    // The delay separates the two stages: after two frames the reload is running while the count
    // is still 1 and no projectile exists.
    gun->grenadeLauncher.shotDelay = 0.3f;
    gun->grenadeLauncher.ammoCount = 1;
    input().tap(KeyCode::G);
    frames(2);
    EXPECT_TRUE(gun->isReload) << "the reload runs even for the last grenade";
    EXPECT_EQ(gun->grenadeLauncher.ammoCount, 1);
    EXPECT_TRUE(grenades().empty());
    // 0.35 s outlasts the 0.3 s delay, so the pending launch has happened and taken its grenade
    // from the pool.
    run(0.35);
    EXPECT_EQ(gun->grenadeLauncher.ammoCount, 0);
    EXPECT_EQ(grenades().size(), 1u);
}

struct KnifeStab : RigTest {
    WeaponScript* knife = nullptr;
    void SetUp() override {
        test::RigOptions o;
        o.weapons = {{"Knife", WeaponKind::KNIFE, true}};
        build(o);
        knife = rig.weapons[0];
    }
    // Counts the Bullet objects that exist at this moment, so it has to be read right after the
    // blow; the test of repeated stabs uses the relay's count instead.
    int blows() const { return static_cast<int>(app.FindObjectsOfType<Bullet>().size()); }
};

TEST_F(KnifeStab, BlowComesOneFrameAfterTheSwingWithDamage) {
    input().tap(KeyCode::G);
    frames(1);
    EXPECT_EQ(knife->GetComponent<test::RecordingRelay>()->fired, 1);
    EXPECT_EQ(blows(), 0);
    frames(1);
    ASSERT_EQ(blows(), 1);
    EXPECT_TRUE(app.FindObjectsOfType<Bullet>()[0]->doDamage);
    // lastShot carries the time of the blow's frame, not of the swing one frame earlier.
    EXPECT_FLOAT_EQ(knife->lastShot, static_cast<float>(app.time().time));
}

TEST_F(KnifeStab, StabWithinHalfASecondOfTheLastBlowDoesNothing) {
    input().tap(KeyCode::G);
    frames(2);
    const float blowAt = knife->lastShot;
    // The second tap comes about 0.3 s after the blow, inside the half second, and is refused
    // without moving lastShot. Another 0.3 s brings the gap past 0.5 s, so the third tap is
    // accepted.
    run(0.3);
    input().tap(KeyCode::G);
    frames(2);
    EXPECT_EQ(knife->GetComponent<test::RecordingRelay>()->fired, 1);
    EXPECT_EQ(knife->lastShot, blowAt);
    run(0.3);
    input().tap(KeyCode::G);
    frames(2);
    EXPECT_EQ(knife->GetComponent<test::RecordingRelay>()->fired, 2);
    EXPECT_GT(knife->lastShot, blowAt + 0.5f);
}

TEST_F(KnifeStab, KnifeNeverAims) {
    input().tap(KeyCode::Z);
    frames(2);
    EXPECT_FALSE(knife->aimed);
    EXPECT_FALSE(knife->canAim);
}

}  // namespace
}  // namespace bm
