// The aim, sway, lag and camera recoil steps of the selected weapon.
#include <gtest/gtest.h>

#include "tests/fixtures/weapons/RigTest.h"

namespace bm {
namespace {

using test::RigTest;

// The tests work on the first weapon of the rig. The pointer is null until SetUp has built the
// rig.
struct AimMotion : RigTest {
    WeaponScript* gun = nullptr;
    void SetUp() override {
        build();
        freezeMotor();
        gun = rig.weapons[0];
    }
};

// Each frame covers 0.004 of the remaining way, so the first takes the view from 60 to 59.94.
// After 30 s, or 1500 frames, about 0.25% of the way is left: some 0.04 of the 15 degrees, inside
// the tolerance.
TEST_F(AimMotion, RaisingTheSightsApproachesTheAimPositionAndFieldOfView) {
    const Vector3 hip = gun->defaultPosition;
    EXPECT_EQ(gun->defaultFov, 60.0f);
    gun->aimed = true;
    frames(1);
    // k = 0.02 / 5 of the remaining way per frame
    EXPECT_NEAR(rig.camera->fieldOfView, 60.0f + (45.0f - 60.0f) * 0.004f, 1e-4f);
    run(30);
    EXPECT_NEAR(Vector3::Distance(gun->transform().localPosition, gun->Aim.aimPosition), 0.0f, 0.02f);
    EXPECT_NEAR(rig.camera->fieldOfView, 45.0f, 0.1f);
    EXPECT_EQ(rig.sway->bobbingAmount, gun->Aim.aimBobbingAmount);
    EXPECT_EQ(gun->errorAngle, gun->machineGun.AimErrorAngle);
    rig.motor->Running = true;  // running returns both to the defaults
    run(30);
    EXPECT_NEAR(Vector3::Distance(gun->transform().localPosition, hip), 0.0f, 0.02f);
    EXPECT_NEAR(rig.camera->fieldOfView, 60.0f, 0.1f);
    EXPECT_EQ(gun->errorAngle, gun->machineGun.NoAimErrorAngle);
    EXPECT_EQ(rig.sway->bobbingAmount, gun->defaultBobbingAmount);
}

// Ten seconds of aiming bring the view to about 47 degrees, and the switch starts from there. A
// weapon that took the camera's current view as its default on first start would keep the zoom for
// good, so the shotgun must end up with 60.
TEST_F(AimMotion, AWeaponFirstTakenWhileZoomedKeepsTheRestView) {
    gun->aimed = true;
    run(10);
    ASSERT_LT(rig.camera->fieldOfView, 50.0f);
    input().tap(KeyCode::Alpha2);  // the old weapon eases back only slowly during the switch
    run(0.6);
    WeaponScript& shotgun = rig.weapon("Shotgun");
    ASSERT_TRUE(shotgun.started());
    EXPECT_EQ(shotgun.defaultFov, 60.0f);
    EXPECT_EQ(shotgun.camDefaultRotation, gun->camDefaultRotation);
    run(30);
    EXPECT_NEAR(rig.camera->fieldOfView, 60.0f, 0.1f);
}

// The values go into the shotgun's machineGun record, not its ShotGun one, and the error angle
// must still follow them.
TEST_F(AimMotion, SpreadFollowsTheMachineGunRecordWhateverTheKind) {
    WeaponScript& shotgun = rig.weapon("Shotgun");
    shotgun.machineGun.NoAimErrorAngle = 7;
    shotgun.machineGun.AimErrorAngle = 1;
    input().tap(KeyCode::Alpha2);
    // Gives the switch time to finish before the spread is read.
    run(0.6);
    frames(1);
    EXPECT_EQ(shotgun.errorAngle, 7.0f);
    shotgun.aimed = true;
    frames(1);
    EXPECT_EQ(shotgun.errorAngle, 1.0f);
}

// An input of 0.05 on both axes gives no lean, while 0.5 gives one degree: sideways input turns
// the yaw, upward input lowers the pitch.
TEST_F(AimMotion, SwayLeansIntoLookInputOutsideTheDeadZone) {
    struct Case {
        float mx, my;
        float pitch, yaw;
    } cases[] = {
        {0.05f, 0.05f, 0, 0},
        {0.5f, 0, 0, 1},
        {0, 0.5f, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mx << "," << c.my);
        input().setAxis("Mouse X", c.mx);
        input().setAxis("Mouse Y", c.my);
        // A case begins in the pose the last one left, so the weapon needs time to settle within
        // 0.05 degrees.
        run(3);
        const Quaternion expected = Quaternion::Euler(c.pitch, c.yaw, 0);
        EXPECT_NEAR(Quaternion::Angle(gun->transform().localRotation, expected), 0.0f, 0.05f);
    }
    input().clearAxes();
}

TEST_F(AimMotion, FallingDriftsTheWeaponUpAndRisingDown) {
    const float y0 = gun->transform().localPosition.y;
    rig.controller->Move(Vector3(0, 3, 0));  // leaves the controller with a velocity
    app.frame(kDt);
    rig.controller->Move(Vector3(0, 0.1f, 0));
    const float vUp = rig.controller->velocity().y;
    // Checks the precondition: a slower rise would not show the drift.
    ASSERT_GT(vUp, 1.5f);
    // Called directly, so that no frame comes between the Move and the velocity it left.
    gun->SmoothMove();
    EXPECT_LT(gun->transform().localPosition.y, y0) << "rising faster than 1.5 drifts down";
    rig.controller->Move(Vector3(0, -0.2f, 0));
    ASSERT_LT(rig.controller->velocity().y, -1.5f);
    const float before = gun->transform().localPosition.y;
    gun->SmoothMove();
    EXPECT_GT(gun->transform().localPosition.y, before);
}

TEST_F(AimMotion, WithoutRecoilTheCameraIsNeverTurned) {
    // The same target serves both halves. With Recoil off it must have no effect at all, hence the
    // exact comparison; once Recoil is on, it must turn the camera.
    gun->camPos = Quaternion::Euler(-10, 5, 0);  // a pending kick target
    const Quaternion before = rig.camera->transform().localRotation;
    frames(20);
    EXPECT_EQ(rig.camera->transform().localRotation, before);
    gun->Recoil = true;
    frames(20);
    EXPECT_GT(Quaternion::Angle(rig.camera->transform().localRotation, before), 1.0f);
}

}  // namespace
}  // namespace bm
