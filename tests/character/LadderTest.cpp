// Climbing ladders: latching on, climbing up, down and sideways, and letting go.
#include <gtest/gtest.h>

#include "character/Ladder.h"
#include "character/LadderPlayer.h"
#include "platform/physics/BoxCollider.h"
#include "tests/fixtures/weapons/RigTest.h"

namespace bm {
namespace {

using test::RigTest;

// Counts the "OffLadder" messages the player's object receives.
class OffLadderCounter : public Component {
public:
    int count = 0;
    void Awake() override { on("OffLadder", &OffLadderCounter::OffLadder); }
    void OffLadder(Vector3) { ++count; }
};

// The wall and the ladder exist before the player is built inside the volume, so a test begins
// already latched and needs no approach.
struct Climb : RigTest {
    LadderPlayer* climber = nullptr;
    Ladder* ladder = nullptr;
    GameObject* wall = nullptr;

    void SetUp() override {
        // A wall 0.8 in front of the player with a ladder volume before it, foot to top 10 units.
        GameObject& w = app.createObject("Wall");
        w.transform().localPosition = {0, 5, 0.9f};
        w.AddComponent<BoxCollider>(Vector3(6, 10, 0.2f));
        wall = &w;
        GameObject& l = app.createObject("Ladder");
        // The volume reaches from z = -0.2 to 1.0 (0.4 with 0.6 to either side), so it takes in
        // both the player at z = 0 and the front of the wall at 0.8.
        l.transform().localPosition = {0, 5, 0.4f};
        l.AddComponent<BoxCollider>(Vector3(6, 10, 1.2f)).isTrigger = true;
        // The ends are children of the ladder, whose centre is at y = 5, so the offsets of -5 and
        // 5 put them at 0 and 10 in the world.
        GameObject& bottom = app.createObject("Bottom", &l);
        bottom.transform().localPosition = {0, -5, 0};
        GameObject& top = app.createObject("Top", &l);
        top.transform().localPosition = {0, 5, 0};
        ladder = &l.AddComponent<Ladder>();
        ladder->ladderBottom = &bottom;
        ladder->ladderTop = &top;
        test::RigOptions o;
        // Starts at 3 on a ladder from 0 to 10, which leaves room for the climbs below in both
        // directions.
        o.position = {0, 3, 0};
        build(o);
        climber = rig.root->GetComponent<LadderPlayer>();
    }
    Vector3 pos() const { return rig.root->transform().position(); }
    // rotationY counts upwards, so looking down by 60 degrees is stored as -60.
    void look(float downDegrees) { rig.viewLook->rotationY = -downDegrees; }
};

TEST_F(Climb, EnteringTheVolumeLatchesAndSuspendsTheMotor) {
    EXPECT_TRUE(climber->latchedToLadder);
    EXPECT_EQ(climber->currentLadder.get(), ladder);
    // The direction is top minus bottom and keeps its length of 10; it is not normalised.
    EXPECT_EQ(climber->climbDirection, Vector3(0, 10, 0));
    EXPECT_TRUE(rig.motor->onLadder());
    const float y = pos().y;
    run(1);
    EXPECT_NEAR(pos().y, y, 0.01f) << "no gravity while latched";
}

// Half a second at 6 units/s makes 3 units. The rows share one player, who goes 3, 6, 9, 6, 3 and
// so stays on the ladder; two climbs down in a row at the start would leave it. A view 20 degrees
// down still climbs up, one 60 degrees down reverses the direction.
TEST_F(Climb, ForwardClimbsUpLookingAheadAndDownLookingDown) {
    struct Case {
        const char* label;
        float lookDown, vertical;
        float dy;
    } cases[] = {
        {"ahead, forward", 0, 1, 3},
        {"slightly down, forward", 20, 1, 3},
        {"ahead, back", 0, -1, -3},
        {"down, forward", 60, 1, -3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        look(c.lookDown);
        // The new view gets a frame to take effect before the input starts, so the climb is
        // measured in one direction only.
        frames(1);
        input().setAxis("Vertical", c.vertical);
        const float y = pos().y;
        run(0.5);
        input().clearAxis("Vertical");
        EXPECT_NEAR(pos().y - y, c.dy, 0.15f);
        EXPECT_TRUE(climber->latchedToLadder);
    }
}

TEST_F(Climb, SidewaysInputMovesAlongThePlayersRight) {
    rig.root->transform().localRotation = Quaternion::identity();
    input().setAxis("Horizontal", 1);
    const Vector3 start = pos();
    // A quarter second at 6 units/s is 1.5 along x, which stays inside the volume's half width of
    // 3.
    run(0.25);
    input().clearAxis("Horizontal");
    EXPECT_NEAR(pos().x - start.x, 1.5f, 0.1f);
    EXPECT_NEAR(pos().y - start.y, 0.0f, 0.05f);
}

TEST_F(Climb, SpaceLetsGoAfterOneLastMove) {
    input().setAxis("Vertical", 1);
    // One frame of climbing first, so that the height is taken while the player is already moving.
    frames(1);
    const float y = pos().y;
    input().press(KeyCode::Space);
    frames(1);
    EXPECT_FALSE(climber->latchedToLadder);
    EXPECT_FALSE(rig.motor->onLadder());
    EXPECT_NEAR(pos().y - y, 6 * kDt, 0.02f) << "the step that lets go still moves";
    // The motor starts from the last move (1 up) and has had one frame of gravity since.
    EXPECT_NEAR(rig.motor->movement.velocity.y, 1.0f - rig.motor->movement.gravity * kDt, 1e-3f);
    input().release(KeyCode::Space);
    input().clearAxis("Vertical");
}

// Space and the missing wall both call for letting go in the same step, but the motor may hear of
// it only once, or it would be given its starting velocity twice. The counter is added after
// latching and sees only what follows.
TEST_F(Climb, LettingGoTwiceInOneStepSendsOffLadderOnce) {
    auto& counter = rig.root->AddComponent<OffLadderCounter>();
    app.Destroy(*wall);
    frames(1);
    input().press(KeyCode::Space);
    frames(1);
    EXPECT_FALSE(climber->latchedToLadder);
    EXPECT_EQ(counter.count, 1);
    input().release(KeyCode::Space);
}

TEST_F(Climb, NothingInFrontLetsGoAtTheNextStep) {
    EXPECT_TRUE(climber->somethingInFront());
    app.Destroy(*wall);
    // The first frame lets the destruction take effect; the second is the step that finds nothing
    // in front and lets go.
    frames(1);
    frames(1);
    EXPECT_FALSE(climber->latchedToLadder);
    EXPECT_FALSE(rig.motor->onLadder());
}

}  // namespace
}  // namespace bm
