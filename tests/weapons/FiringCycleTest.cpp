// The firing cycle of WeaponScript: the fire scheduler, the direct path of semi-automatic
// weapons, reload rules and arithmetic, the aim point, selection and the shot side effects.
#include <gtest/gtest.h>

#include "platform/anim/Animation.h"
#include "platform/audio/AudioSource.h"
#include "platform/physics/BoxCollider.h"
#include "tests/fixtures/weapons/RigTest.h"
#include "weapons/Bullet.h"

namespace bm {
namespace {

using test::RigTest;
using test::WeaponSpec;

// There is no SetUp here: each test first calls buildWith for the weapon it needs, or builds
// worlds of its own. Until then gun and relay are null. The relay counts shots, not bullets, so a
// shotgun blast adds one.
struct FiringCycle : RigTest {
    WeaponScript* gun = nullptr;
    test::RecordingRelay* relay = nullptr;

    void buildWith(WeaponSpec spec) {
        test::RigOptions o;
        o.weapons = {spec};
        build(o);
        gun = rig.weapons[0];
        relay = gun->GetComponent<test::RecordingRelay>();
    }
    // Bullets stay in the scene until they are destroyed, so this gives those alive now, not those
    // fired.
    int bulletsInScene() const { return static_cast<int>(app.FindObjectsOfType<Bullet>().size()); }
};

TEST_F(FiringCycle, AutomaticMachineGunFiresTwentyShotsPerGameSecond) {
    buildWith({"MK16", WeaponKind::MACHINE_GUN});
    ASSERT_EQ(gun->machineGun.fireRate, 0.05f);
    // Far more than three seconds can use, so no reload breaks the rhythm.
    gun->machineGun.bulletsLeft = 1000;
    input().press(KeyCode::G);
    frames(2);  // the frame step acts on the previous frame's fire flag
    const int start = relay->fired;
    run(3.0, 1.0f / 60);
    // At 0.05 s a shot, 3 s give 60. One either way is allowed, because a shot due at the edge of
    // the span may fall on either side.
    const int shots = relay->fired - start;
    EXPECT_GE(shots, 59);
    EXPECT_LE(shots, 61);
    // Counts from the start of the test, including shots of the first two frames, as the clip
    // does.
    EXPECT_EQ(gun->machineGun.bulletsLeft, 1000 - relay->fired);
}

// A frame of 0.2 s holds four intervals of 0.05 s, so the scheduler must catch up with about four
// shots. One more or less may fall due as time carries over between frames.
TEST_F(FiringCycle, LongFramesReleaseSeveralShotsEach) {
    buildWith({"MK16", WeaponKind::MACHINE_GUN});
    gun->machineGun.bulletsLeft = 1000;
    input().press(KeyCode::G);
    frames(2);
    for (int i = 0; i < 4; ++i) {
        const int before = relay->fired;
        app.frame(0.2f);
        const int released = relay->fired - before;
        EXPECT_GE(released, 3) << "frame " << i;
        EXPECT_LE(released, 5) << "frame " << i;
    }
}

TEST_F(FiringCycle, HeldTriggerStopsAtTheLastBulletOfTheClip) {
    buildWith({"MK16", WeaponKind::MACHINE_GUN});
    gun->machineGun.clips = 0;  // nothing to reload, so the gun stays dry
    input().press(KeyCode::G);
    // The clip of 40 is empty after about 2 s, so the trigger stays held on a dry gun for another
    // second.
    run(3.0);
    EXPECT_EQ(gun->machineGun.bulletsLeft, 0);
    EXPECT_EQ(relay->fired, 40);
    EXPECT_FALSE(gun->noBullets);
    EXPECT_FALSE(gun->isReload);
}

TEST_F(FiringCycle, SemiAutomaticFiresOncePerPressAndNotBeforeNextFireTime) {
    buildWith({"SR25", WeaponKind::MACHINE_GUN, true});
    // Half a second between shots. The second tap falls inside that time and is lost, not stored
    // for later.
    gun->machineGun.fireRate = 0.5f;
    input().tap(KeyCode::G);
    frames(1);
    EXPECT_EQ(relay->fired, 1);
    input().tap(KeyCode::G);  // 0.02 s after the shot: before nextFireTime
    frames(1);
    EXPECT_EQ(relay->fired, 1);
    // Passes the 0.5 s interval, so the next tap may fire.
    run(0.6);
    input().tap(KeyCode::G);
    frames(1);
    EXPECT_EQ(relay->fired, 2);
    run(0.6);
    input().press(KeyCode::G);  // held: one shot for the press only
    // 60 frames are 1.2 s, time for two more shots if holding the trigger repeated.
    frames(60);
    EXPECT_EQ(relay->fired, 3);
    EXPECT_FALSE(gun->fire);  // semi-automatic weapons never set the automatic flag
}

// Unlike the semi-automatic machine gun, these two fire again while the key is down. Both have a
// cycle of one second, so shots at about 0, 1 and 2 s make three within 2.5 s.
TEST_F(FiringCycle, SemiAutomaticShotgunAndLauncherRepeatWhileHeld) {
    struct Case {
        WeaponSpec spec;
        double seconds;
        int expected;
    } cases[] = {
        {{"Shotgun", WeaponKind::SHOTGUN, true}, 2.5, 3},   // interval fireRate 1
        {{"Launcher", WeaponKind::GRENADE_LAUNCHER, true}, 2.5, 3},  // 0.5 + 0.5 reload
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spec.name);
        test::TempDir d;
        // Each case gets a world of its own, because the weapon kind is part of the rig being
        // built. The rig then runs five frames before the key goes down.
        App a{test::testOptions(d.path())};
        installPhysics(a);
        test::addFloor(a);
        test::RigOptions o;
        o.weapons = {c.spec};
        test::PlayerRig r = test::buildPlayer(a, o);
        a.frames(5, kDt);
        a.input().press(KeyCode::G);
        const double end = a.time().time + c.seconds;
        while (a.time().time < end) a.frame(kDt);
        EXPECT_EQ(r.weapons[0]->GetComponent<test::RecordingRelay>()->fired, c.expected);
    }
}

// clips counts single bullets in reserve, not magazines. A full clip is 40.
TEST_F(FiringCycle, ReloadKeyStartsNothingWithAFullClipOrNoReserve) {
    struct Case {
        const char* label;
        WeaponKind kind;
        int left, reserve;
    } cases[] = {
        {"machine gun, full clip", WeaponKind::MACHINE_GUN, 40, 15},
        {"machine gun, no reserve", WeaponKind::MACHINE_GUN, 10, 0},
        {"shotgun, full clip", WeaponKind::SHOTGUN, 40, 15},
        {"shotgun, no reserve", WeaponKind::SHOTGUN, 10, 0},
    };
    buildWith({"Gun", WeaponKind::MACHINE_GUN});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // One gun plays both kinds. The two references pick the ammunition record that belongs to
        // the kind, so setup and checks use the same fields.
        gun->kind = c.kind;
        auto& left = c.kind == WeaponKind::MACHINE_GUN ? gun->machineGun.bulletsLeft : gun->ShotGun.bulletsLeft;
        auto& reserve = c.kind == WeaponKind::MACHINE_GUN ? gun->machineGun.clips : gun->ShotGun.clips;
        left = c.left;
        reserve = c.reserve;
        input().tap(KeyCode::R);
        frames(1);
        EXPECT_FALSE(gun->isReload);
        // Longer than the slowest reload, the shotgun's 2 s, so a reload that began late would
        // show in the counts.
        run(2.5);
        EXPECT_EQ(left, c.left);
        EXPECT_EQ(reserve, c.reserve);
    }
}

// A reload moves the smaller of what the clip lacks and what the reserve holds. From 30/100 the
// clip lacks 10 and ends at 40/90; from 0/7 it gets all 7 and ends at 7/0.
TEST_F(FiringCycle, ReloadMovesBulletsFromTheReserve) {
    struct Case {
        WeaponKind kind;
        int left, reserve;
        int expectLeft, expectReserve;
        float reloadTime;
    } cases[] = {
        {WeaponKind::MACHINE_GUN, 25, 15, 40, 0, 1},   // need 15 is not below 15: all of it
        {WeaponKind::MACHINE_GUN, 30, 100, 40, 90, 1},
        {WeaponKind::MACHINE_GUN, 0, 7, 7, 0, 1},
        {WeaponKind::SHOTGUN, 25, 15, 40, 0, 2},
        {WeaponKind::SHOTGUN, 39, 100, 40, 99, 2},
    };
    buildWith({"Gun", WeaponKind::MACHINE_GUN});
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.kind) << " " << c.left << "/" << c.reserve);
        gun->kind = c.kind;
        auto& left = c.kind == WeaponKind::MACHINE_GUN ? gun->machineGun.bulletsLeft : gun->ShotGun.bulletsLeft;
        auto& reserve = c.kind == WeaponKind::MACHINE_GUN ? gun->machineGun.clips : gun->ShotGun.clips;
        left = c.left;
        reserve = c.reserve;
        // Raised first, so the checks below show that the reload lowers the sights.
        gun->aimed = true;
        input().tap(KeyCode::R);
        frames(2);  // the shotgun's frame step keeps canAim down from the next frame on
        EXPECT_TRUE(gun->isReload);
        EXPECT_FALSE(gun->aimed);
        EXPECT_FALSE(gun->canAim);
        // With the two frames already played this stops 0.08 s before the end; the next 0.2 s go
        // 0.12 s past it.
        run(c.reloadTime - 0.12);
        EXPECT_EQ(left, c.left) << "bullets move only when the reload ends";
        run(0.2);
        EXPECT_FALSE(gun->isReload);
        EXPECT_TRUE(gun->canAim);
        EXPECT_EQ(left, c.expectLeft);
        EXPECT_EQ(reserve, c.expectReserve);
    }
}

// The wait and the reload are separate phases: noBullets alone is set during the first second,
// then isReload joins it for another second. Both are false once the bullets have moved.
TEST_F(FiringCycle, DryClipWaitsOneSecondThenReloads) {
    buildWith({"MK16", WeaponKind::MACHINE_GUN});
    gun->machineGun.bulletsLeft = 1;
    input().press(KeyCode::G);
    frames(3);
    // Released so that the refilled clip is not fired again and its count can be checked.
    input().release(KeyCode::G);
    EXPECT_EQ(gun->machineGun.bulletsLeft, 0);
    EXPECT_TRUE(gun->noBullets);
    run(0.9);
    EXPECT_TRUE(gun->noBullets);
    EXPECT_FALSE(gun->isReload);
    run(0.2);
    EXPECT_TRUE(gun->isReload);
    run(1.0);
    EXPECT_FALSE(gun->isReload);
    EXPECT_FALSE(gun->noBullets);
    // The reserve of 15 is less than the 40 missing, so all of it goes into the clip.
    EXPECT_EQ(gun->machineGun.bulletsLeft, 15);
    EXPECT_EQ(gun->machineGun.clips, 0);
}

TEST_F(FiringCycle, EmptyingTheLastClipWithoutReserveLeavesNoBulletsFalse) {
    buildWith({"MK16", WeaponKind::MACHINE_GUN});
    gun->machineGun.bulletsLeft = 2;
    gun->machineGun.clips = 0;
    input().press(KeyCode::G);
    // Longer than the one-second wait before an automatic reload, so one started without a reserve
    // would be seen.
    run(2.0);
    EXPECT_EQ(gun->machineGun.bulletsLeft, 0);
    EXPECT_FALSE(gun->noBullets);
    EXPECT_FALSE(gun->isReload);
}

// Putting the weapon away gives up the reload for good. Taking it out again does not resume it,
// and the player keeps both counts.
TEST_F(FiringCycle, DeselectingDuringAReloadMovesNoBullets) {
    buildWith({"MK16", WeaponKind::MACHINE_GUN});
    gun->machineGun.bulletsLeft = 10;
    input().tap(KeyCode::R);
    frames(2);
    ASSERT_TRUE(gun->isReload);
    gun->gameObject().SendMessage("deselectWeapon");
    gun->gameObject().SetActive(false);
    EXPECT_FALSE(gun->isReload);
    gun->gameObject().SetActive(true);
    gun->gameObject().SendMessage("selectWeapon");
    // Twice the machine gun's reload time, enough for a surviving reload to finish and change the
    // counts.
    run(2.0);
    EXPECT_EQ(gun->machineGun.bulletsLeft, 10);
    EXPECT_EQ(gun->machineGun.clips, 15);
}

TEST_F(FiringCycle, ShotgunShotSpawnsOnePelletPerFractionAndSpendsOne) {
    buildWith({"Shotgun", WeaponKind::SHOTGUN});
    gun->ShotGun.fireSound = AudioClip::Create("Boom", std::vector<float>(100, 0.1f), 1, 44100);
    input().press(KeyCode::G);
    // The first frame sets the fire flag and the second acts on it. With a second between shots,
    // holding the key this long gives one.
    frames(2);
    input().release(KeyCode::G);
    frames(1);
    EXPECT_EQ(relay->fired, 1);
    EXPECT_EQ(gun->ShotGun.bulletsLeft, 39);
    // One blast is five pellets but costs a single bullet and reaches the relay once.
    EXPECT_EQ(bulletsInScene(), 5);
    for (Bullet* b : app.FindObjectsOfType<Bullet>()) EXPECT_TRUE(b->doDamage);
    EXPECT_EQ(gun->GetComponent<AudioSource>()->clip, gun->ShotGun.fireSound) << "played on the weapon's source";
}

TEST_F(FiringCycle, MachineGunBulletLeavesTowardsTheAimPoint) {
    buildWith({"MK16", WeaponKind::MACHINE_GUN});
    GameObject& wall = app.createObject("Wall");
    // The wall's near face is at 30 less half its thickness, which is the 29.5 expected below.
    wall.transform().localPosition = {0, 1.8f, 30};
    wall.AddComponent<BoxCollider>(Vector3(20, 20, 1));
    frames(1);
    // Taken before the shot, as are the position and rotation the bullet is compared with.
    const Vector3 aim = gun->GetCenterOfScreen();
    EXPECT_NEAR(aim.z, 29.5f, 1e-3f);
    EXPECT_NEAR(aim.x, 0.0f, 1e-3f);
    const Quaternion before = gun->firePoint->transform().rotation();
    input().press(KeyCode::G);
    frames(2);
    auto bullets = app.FindObjectsOfType<Bullet>();
    ASSERT_EQ(bullets.size(), 1u);
    const Vector3 dir = bullets[0]->transform().forward();
    // The bullet starts at the fire point, not at the camera, so its path must run from there to
    // the aim point rather than along the view.
    const Vector3 expected = (aim - gun->firePoint->transform().position()).normalized();
    EXPECT_NEAR(Vector3::Angle(dir, expected), 0.0f, 0.5f);
    // The shot turns the fire point for a moment. Without restoring it, each shot would start from
    // the last one's direction.
    EXPECT_EQ(gun->firePoint->transform().rotation(), before) << "the fire point gets its rotation back";
}

TEST_F(FiringCycle, AimPointWithoutAHitLiesOneHundredUnitsAhead) {
    buildWith({"MK16", WeaponKind::MACHINE_GUN});
    const Transform& cam = rig.camera->transform();
    const Vector3 aim = gun->GetCenterOfScreen();
    EXPECT_NEAR(Vector3::Distance(aim, cam.position() + cam.forward() * 100), 0.0f, 1e-3f);
}

TEST_F(FiringCycle, RunningLowersTheSightsAndZDoesNothingWhileRunning) {
    buildWith({"MK16", WeaponKind::MACHINE_GUN});
    freezeMotor();
    input().tap(KeyCode::Z);
    frames(1);
    EXPECT_TRUE(gun->aimed);
    // No key is pressed for this step: running alone must lower the sights within a frame.
    rig.motor->Running = true;
    frames(1);
    EXPECT_FALSE(gun->aimed);
    input().tap(KeyCode::Z);
    frames(1);
    EXPECT_FALSE(gun->aimed);
    // Sights lowered by running stay down. Z is a toggle, so the next tap raises them; had they
    // come back by themselves, it would lower them.
    rig.motor->Running = false;
    input().tap(KeyCode::Z);
    frames(1);
    EXPECT_TRUE(gun->aimed);
    input().tap(KeyCode::Z);
    frames(1);
    EXPECT_FALSE(gun->aimed);
}

// The third value turns single fire off. The key is held for 2 s, so neither the press nor the
// holding may cause an attack.
TEST_F(FiringCycle, KnifeWithoutSingleFireNeverAttacks) {
    buildWith({"Knife", WeaponKind::KNIFE, false});
    input().press(KeyCode::G);
    run(2.0);
    EXPECT_EQ(relay->fired, 0);
    EXPECT_EQ(bulletsInScene(), 0);
    EXPECT_FALSE(gun->canAim);
}

TEST_F(FiringCycle, AimedShotPlaysNoFireAnimationUnlessAsked) {
    buildWith({"MK16", WeaponKind::MACHINE_GUN, true});
    auto* anim = gun->GetComponent<Animation>();
    run(1.0);  // let the take-in clip end
    gun->aimed = true;
    input().tap(KeyCode::G);
    frames(1);
    EXPECT_EQ(relay->fired, 1);
    EXPECT_FALSE(anim->IsPlaying("Fire"));
    // Lets the fire interval pass, so that the second tap is sure to give a shot.
    run(1.0);
    gun->Aim.playAnimation = true;
    input().tap(KeyCode::G);
    frames(1);
    EXPECT_EQ(relay->fired, 2);
    EXPECT_TRUE(anim->IsPlaying("Fire"));
}

// The last value of the spec is recoil. Both settings run the same steps in fresh worlds, so any
// difference comes from that flag.
TEST_F(FiringCycle, RecoilKicksTheViewAndShakesTheCameraOnlyWhenSet) {
    for (bool recoil : {false, true}) {
        SCOPED_TRACE(recoil);
        test::TempDir d;
        App a{test::testOptions(d.path())};
        installPhysics(a);
        test::addFloor(a);
        test::RigOptions o;
        o.weapons = {{"SR25", WeaponKind::MACHINE_GUN, true, false, recoil}};
        test::PlayerRig r = test::buildPlayer(a, o);
        a.frames(5, kDt);
        const Quaternion camBefore = r.camera->transform().localRotation;
        a.input().tap(KeyCode::G);
        a.frames(1, kDt);
        // One shot raises the view by 0.5, within the frame that fires it.
        EXPECT_EQ(r.viewLook->rotationY, recoil ? 0.5f : 0.0f);
        EXPECT_EQ(r.weapons[0]->camPos.has_value(), recoil);
        // The shot stores a target in camPos; the camera itself turns towards it over the
        // following frames.
        a.frames(2, kDt);
        EXPECT_EQ(r.camera->transform().localRotation != camBefore, recoil);
        // Two seconds for the camera to swing back.
        a.frames(100, kDt);
        EXPECT_NEAR(Quaternion::Angle(r.camera->transform().localRotation, camBefore), 0.0f, 0.5f)
            << "the camera returns to its first rotation";
    }
}

// The flash object and its light are switched together: on in the frame of the shot, off again no
// more than three frames later.
TEST_F(FiringCycle, MuzzleFlashLightsForEachShotAndGoesOut) {
    buildWith({"SR25", WeaponKind::MACHINE_GUN, true});
    GameObject* flash = gun->machineGun.muzzleFlash.get();
    ASSERT_NE(flash, nullptr);
    EXPECT_FALSE(flash->activeSelf());
    input().tap(KeyCode::G);
    frames(1);
    EXPECT_TRUE(flash->activeSelf());
    EXPECT_TRUE(gun->machineGun.pointLight->enabled());
    frames(3);
    EXPECT_FALSE(flash->activeSelf());
    EXPECT_FALSE(gun->machineGun.pointLight->enabled());
}

TEST_F(FiringCycle, NothingHappensWhilePaused) {
    buildWith({"MK16", WeaponKind::MACHINE_GUN});
    // Frames still run but game time stands still.
    app.time().timeScale = 0;
    input().press(KeyCode::G);
    frames(20);
    EXPECT_EQ(relay->fired, 0);
    app.time().timeScale = 1;
    // The key has been down all along, so firing starts without a new press.
    frames(3);
    EXPECT_GT(relay->fired, 0);
}

}  // namespace
}  // namespace bm
