/*
 * Runs a player capsule on a flat floor and checks its speeds, jump, postures and ladder messages
 * through the physics system. A test starts with the player settled on the floor, writes the
 * motor's inputs or sends it a message, advances in frames of 0.02 s and reads back flags,
 * velocity, height and position. Direction and run requests stay in force until changed, whereas a
 * crouch or prone request acts as one key press and toggles the posture. Posture therefore carries
 * over from one table row to the next, and the order of the rows matters.
 */
#include <gtest/gtest.h>

#include "character/CharacterMotor.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/PhysicsSystem.h"
#include "tests/fixtures/TestApp.h"

namespace bm {
namespace {

struct MotorFixture : ::testing::Test {
    // Declared before the app, which is built with this path, so that the directory is also
    // destroyed after it.
    test::TempDir dir;
    App app{test::testOptions(dir.path())};
    CharacterMotor* motor = nullptr;
    CharacterController* cc = nullptr;

    void SetUp() override {
        installPhysics(app);
        GameObject& floor = app.createObject("Floor");
        floor.transform().localPosition = {0, -0.5f, 0};
        floor.AddComponent<BoxCollider>(Vector3(200, 1, 200));  // top at y = 0
        GameObject& p = app.createObject("Player");
        p.setTag("Player");
        p.transform().localPosition = {0, 1.1f, 0};
        cc = &p.AddComponent<CharacterController>();
        motor = &p.AddComponent<CharacterMotor>();
        frames(20);  // settle on the floor
    }
    void frames(int n) { app.frames(n, 0.02f); }
    Vector3 pos() const { return motor->transform().position(); }
    // The bottom of the capsule: the object's height plus the centre offset, less half the
    // capsule. A 2.0 capsule with no offset at y = 1.05 has its feet at 0.05. At rest this equals
    // skinWidth, the gap kept to the floor, whatever the posture.
    float feet() const { return pos().y + cc->center.y - cc->height / 2; }
};

TEST_F(MotorFixture, StandsWalksAndStops) {
    EXPECT_TRUE(motor->grounded);
    EXPECT_FALSE(motor->Walking);
    EXPECT_NEAR(feet(), cc->skinWidth, 0.01f);
    motor->inputMoveDirection = Vector3::forward();
    // Fifty frames are one second, enough to accelerate to full speed; the flags and the velocity
    // are read only then.
    frames(50);
    EXPECT_TRUE(motor->Walking);
    EXPECT_FALSE(motor->Running);
    EXPECT_TRUE(motor->grounded);
    EXPECT_NEAR(motor->movement.velocity.z, motor->movement.maxForwardSpeed, 0.05f);
    EXPECT_NEAR(feet(), cc->skinWidth, 0.01f);
    motor->inputMoveDirection = Vector3::zero();
    frames(20);
    EXPECT_FALSE(motor->Walking);
    EXPECT_NEAR(motor->movement.velocity.magnitude(), 0.0f, 1e-3f);
}

// The rows run on the same player without a reset, so each begins at the speed of the one before.
// Half a stick gives half the forward speed, 0.5 x 6 = 3, and crouching gives 3 even with the run
// key held and allowed.
TEST_F(MotorFixture, SpeedsByDirectionAndPosture) {
    struct Case {
        const char* label;
        Vector3 request;
        bool run, canRun, crouch;
        bool running;
        float speed;
    } cases[] = {
        {"walk forward", {0, 0, 1}, false, true, false, false, 6},
        {"sprint", {0, 0, 1}, true, true, false, true, 9},
        {"sprint not allowed", {0, 0, 1}, true, false, false, false, 6},
        {"no sprinting backwards", {0, 0, -1}, true, true, false, false, 4},
        {"sideways", {1, 0, 0}, false, true, false, false, 5},
        {"half stick", {0, 0, 0.5f}, false, true, false, false, 3},
        {"crouched", {0, 0, 1}, true, true, true, false, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        motor->inputMoveDirection = c.request;
        motor->inputRun = c.run;
        motor->canRun = c.canRun;
        // A press flips the posture, so the key is pressed only where the row wants a different
        // one; pressing it for every row would alternate between crouching and standing.
        if (c.crouch != motor->crouch) motor->inputCrouch = true;
        frames(40);
        EXPECT_EQ(motor->Running, c.running);
        EXPECT_TRUE(motor->Walking);
        // Only the horizontal part counts, so vertical velocity cannot distort the speed.
        EXPECT_NEAR(Vector3(motor->movement.velocity.x, 0, motor->movement.velocity.z).magnitude(), c.speed, 0.05f);
    }
}

// Both a move and a jump are requested, and neither may have an effect, while the motor keeps
// track of the ground.
TEST_F(MotorFixture, CannotControlMeansNoMovement) {
    motor->canControl = false;
    motor->inputMoveDirection = Vector3::forward();
    motor->inputJump = true;
    frames(20);
    EXPECT_FALSE(motor->Walking);
    EXPECT_TRUE(motor->grounded);
    EXPECT_NEAR(pos().z, 0.0f, 1e-3f);
}

TEST_F(MotorFixture, JumpReachesItsHeightAndLands) {
    const float ground = pos().y;
    motor->inputJump = true;
    float top = ground;
    bool leftGround = false;
    // Two seconds cover the whole jump. The peak and the time in the air have to be caught frame
    // by frame, because the player is back on the floor when the loop ends. The true peak can lie
    // between two frames, which the tolerance of 0.1 allows for.
    for (int i = 0; i < 100; ++i) {
        frames(1);
        top = std::max(top, pos().y);
        leftGround = leftGround || !motor->grounded;
    }
    EXPECT_TRUE(leftGround);
    EXPECT_NEAR(top - ground, motor->jumping.baseHeight, 0.1f);
    EXPECT_TRUE(motor->grounded);
    EXPECT_FALSE(motor->jumping.jumping);
    EXPECT_NEAR(pos().y, ground, 0.01f);
}

// Each row starts from the posture the previous one left. The same key again stands the player up,
// while the other key changes directly between crouching and lying.
TEST_F(MotorFixture, CrouchAndProneLowerTheCapsule) {
    struct Step {
        const char* label;
        bool crouchKey, proneKey;
        bool crouch, prone;
        float height;
    } steps[] = {
        {"crouch", true, false, true, false, 1.4f},
        {"stand again", true, false, false, false, 2.0f},
        {"prone", false, true, false, true, 1.0f},
        {"crouch from prone", true, false, true, false, 1.4f},
        {"prone from crouch", false, true, false, true, 1.0f},
        {"prone key again stands", false, true, false, false, 2.0f},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.label);
        motor->inputCrouch = s.crouchKey;
        motor->inputProne = s.proneKey;
        frames(10);
        EXPECT_EQ(motor->crouch, s.crouch);
        EXPECT_EQ(motor->prone, s.prone);
        EXPECT_NEAR(cc->height, s.height, 1e-4f);
        EXPECT_NEAR(feet(), cc->skinWidth, 0.01f);  // the feet stay on the floor
        EXPECT_TRUE(motor->grounded);
        // Together with the feet check this shows that the capsule shrinks from the top: crouched,
        // it reaches up to skinWidth + 1.4.
        EXPECT_NEAR(cc->bounds().max().y, cc->skinWidth + s.height, 0.01f);
    }
}

TEST_F(MotorFixture, NoStandingUpUnderALowCeiling) {
    motor->inputCrouch = true;
    frames(5);
    ASSERT_TRUE(motor->crouch);
    GameObject& roof = app.createObject("Roof");
    roof.transform().localPosition = {0, 1.8f, 0};  // underside at 1.7: room to crouch, not to stand
    roof.AddComponent<BoxCollider>(Vector3(10, 0.2f, 10));
    // Gives the new roof a frame in the scene before the key press that it has to block.
    frames(1);
    motor->inputCrouch = true;
    frames(5);
    EXPECT_TRUE(motor->crouch);
    EXPECT_NEAR(cc->height, 1.4f, 1e-4f);
    motor->inputJump = true;  // jumping from a crouch stands up, which is blocked too
    frames(5);
    EXPECT_TRUE(motor->crouch);
    // The refused press and jump must not stay pending. A leftover press would stand the player up
    // as soon as the roof is gone, and the press below would then crouch again, failing the check
    // after it.
    app.Destroy(roof);
    frames(1);
    motor->inputCrouch = true;
    frames(5);
    EXPECT_FALSE(motor->crouch);
    EXPECT_NEAR(cc->height, 2.0f, 1e-4f);
}

TEST_F(MotorFixture, LadderMessagesSwitchGravityOffAndOn) {
    // Lift the player into the air, as a ladder would, then let go.
    motor->gameObject().SendMessage("OnLadder", {}, SendMessageOptions::RequireReceiver);
    EXPECT_TRUE(motor->onLadder());
    // Moves the controller directly, as the motor does not move the player while on the ladder.
    cc->Move({0, 2, 0});
    const float held = pos().y;
    motor->inputMoveDirection = Vector3::forward();
    // Half a second with a forward request: neither falling nor walking may show in the position.
    frames(25);
    EXPECT_NEAR(pos().y, held, 1e-4f);  // no gravity, no own movement
    EXPECT_NEAR(pos().z, 0.0f, 1e-4f);
    EXPECT_FALSE(motor->grounded);
    motor->inputMoveDirection = Vector3::zero();
    motor->gameObject().SendMessage("OffLadder", Value(Vector3(0, 3, 0)), SendMessageOptions::RequireReceiver);
    EXPECT_FALSE(motor->onLadder());
    EXPECT_EQ(motor->movement.velocity, Vector3(0, 3, 0));
    // Looks after a single frame, while the player still rises: 3 units/s for 0.02 s is about
    // 0.06, less what gravity takes.
    frames(1);
    EXPECT_GT(pos().y, held);  // the vector sent along is the starting velocity
    frames(100);
    EXPECT_TRUE(motor->grounded);  // gravity again
    EXPECT_NEAR(feet(), cc->skinWidth, 0.01f);
    for (const auto& line : app.log().lines()) EXPECT_NE(line.level, LogLevel::Error) << line.text;  // both had a receiver
}

}  // namespace
}  // namespace bm
