// Look and movement input: FPSMouseLook turns, limits, aimed sensitivity and recoil; FPSinput's
// movement request and controls.
#include <gtest/gtest.h>

#include "platform/math/Mathf.h"
#include "tests/fixtures/weapons/RigTest.h"

namespace bm {
namespace {

using test::RigTest;

// Feeds mouse axes, keys and a touch stick into a built rig and reads the result back after a
// counted number of frames: pitch and sensitivity from the look components, yaw from the body,
// requests from the motor. An axis keeps its value until a test clears it, so an axis left set
// would go on turning the view in later frames. Frame counts matter, because a new aim factor or
// an exceeded limit takes effect a frame after the change.
struct Look : RigTest {
    void SetUp() override {
        build();
        freezeMotor();
    }
    float bodyYaw() const { return rig.root->transform().localEulerAngles().y; }
};

TEST_F(Look, LookingUpStopsAtEightyDegrees) {
    input().setAxis("Mouse Y", 100);
    frames(1);
    input().clearAxis("Mouse Y");
    EXPECT_EQ(rig.viewLook->rotationY, 80.0f);
    const Vector3 forward = rig.cameraHolder->transform().forward();
    EXPECT_NEAR(std::asin(forward.y) * Mathf::Rad2Deg, 80.0f, 0.01f);
    // Unscaled, -100 would take the pitch from 80 down to -20, so ending at -80 also shows that
    // the axis is multiplied by a sensitivity.
    input().setAxis("Mouse Y", -100);
    frames(1);
    input().clearAxis("Mouse Y");
    EXPECT_EQ(rig.viewLook->rotationY, -80.0f);
}

TEST_F(Look, RecoilBeyondTheLimitIsClampedAtTheNextTurn) {
    rig.viewLook->rotationY = 79;
    // Recoil adds to the pitch without a limit, 79 + 5 = 84. The clamp belongs to the per-frame
    // turn, which runs even with no mouse movement.
    rig.viewLook->Recoil(5);
    EXPECT_EQ(rig.viewLook->rotationY, 84.0f);
    frames(1);
    EXPECT_EQ(rig.viewLook->rotationY, 80.0f);
}

TEST_F(Look, AimedWeaponHalvesTheTurnPerFrame) {
    frames(1);
    input().setAxis("Mouse X", 1);
    float before = bodyYaw();
    frames(1);
    EXPECT_NEAR(bodyYaw() - before, 4.0f, 1e-3f);
    rig.weapons[0]->aimed = true;
    frames(1);  // the new factor acts from the next frame on
    before = bodyYaw();
    frames(1);
    EXPECT_NEAR(bodyYaw() - before, 2.0f, 1e-3f);
    input().clearAxis("Mouse X");
}

TEST_F(Look, AimedSensitivityFollowsTheSelectedWeaponAfterASwitch) {
    input().tap(KeyCode::Alpha2);
    // Gives the switch time to finish; the assert below stops the test if the shotgun is not yet
    // the selected weapon.
    run(0.6);
    WeaponScript& shotgun = rig.weapon("Shotgun");
    ASSERT_EQ(rig.manager->SelectedWeapon.get(), &shotgun);
    shotgun.aimed = true;
    frames(1);
    EXPECT_EQ(rig.bodyLook->currentSensitivity, 2.0f);
    EXPECT_EQ(rig.viewLook->sensitivityY, 2.0f);
    shotgun.aimed = false;
    frames(1);
    EXPECT_EQ(rig.viewLook->sensitivityY, 4.0f);
}

TEST_F(Look, PausedViewDoesNotTurn) {
    app.time().timeScale = 0;
    input().setAxis("Mouse X", 1);
    input().setAxis("Mouse Y", 1);
    const float yaw = bodyYaw();
    frames(5);
    EXPECT_EQ(bodyYaw(), yaw);
    EXPECT_EQ(rig.viewLook->rotationY, 0.0f);
    input().clearAxes();
}

// The request has length min(1, h² + v²) and keeps its direction: 0.5 gives 0.25, while (1, 1)
// gives 2 and is cut to 1.
TEST(FPSinputShape, LengthFollowsTheSquareOfTheDeflectionCappedAtOne) {
    struct Case {
        float h, v;
        float length;
    } cases[] = {
        {0, 0.5f, 0.25f}, {0.5f, 0, 0.25f}, {0, 1, 1}, {1, 1, 1}, {0.6f, 0.8f, 1}, {0, -0.3f, 0.09f}, {0, 0, 0},
    };
    for (const Case& c : cases) {
        const Vector3 d = FPSinput::shapedRequest(c.h, c.v);
        EXPECT_NEAR(d.magnitude(), c.length, 1e-5f) << c.h << "," << c.v;
        // A zero request has no direction to compare.
        if (c.length > 0) {
            EXPECT_NEAR(Vector3::Angle(d, Vector3(c.h, 0, c.v)), 0.0f, 1e-3f);
        }
    }
}

TEST_F(Look, HalfStickForwardRequestsAQuarterLengthInWorldSpace) {
    rig.root->transform().localRotation = Quaternion::Euler(0, 90, 0);
    TouchControls& touch = input().touch();
    touch.addStick(Rect(0, 400, 300, 300), 80);
    input().touchDown(1, {100, 600});
    // The stick takes the touch point as its centre before the finger moves. The move is then a
    // deflection of 40 / 80 = 0.5, squared to 0.25.
    frames(1);
    input().touchMove(1, {100, 560});  // 40 of 80 pixels up
    frames(1);
    EXPECT_NEAR(rig.motor->inputMoveDirection.magnitude(), 0.25f, 1e-4f);
    EXPECT_NEAR(Vector3::Angle(rig.motor->inputMoveDirection, Vector3::right()), 0.0f, 0.01f)
        << "forward of a player turned 90 degrees is world right";
}

TEST_F(Look, ControlsReachTheMotor) {
    input().tap(KeyCode::Space);
    input().press(KeyCode::LeftShift);
    input().tap(KeyCode::C);
    input().tap(KeyCode::LeftControl);
    frames(1);
    EXPECT_TRUE(rig.motor->inputJump);
    EXPECT_TRUE(rig.motor->inputRun);
    EXPECT_TRUE(rig.motor->inputCrouch);
    EXPECT_TRUE(rig.motor->inputProne);
    // A tap lasts one frame, so the jump request drops, while the held shift key keeps the run
    // request up.
    frames(1);
    EXPECT_FALSE(rig.motor->inputJump);
    EXPECT_TRUE(rig.motor->inputRun);
}

}  // namespace
}  // namespace bm
