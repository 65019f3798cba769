// Camera bob, walk sway and footsteps, driven by the motor's flags.
#include <gtest/gtest.h>

#include "character/FPSSoundController.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/GameObject.h"
#include "platform/physics/BoxCollider.h"
#include "platform/math/Mathf.h"
#include "tests/fixtures/weapons/RigTest.h"

namespace bm {
namespace {

using test::RigTest;

// Tests set the motor's flags by hand after freezeMotor(), then read the phases, positions and
// step times that the other components derive from them.
struct Bob : RigTest {
    FPSSoundController* steps = nullptr;
    void SetUp() override {
        build();
        freezeMotor();
        rig.motor->grounded = true;
        steps = rig.root->GetComponent<FPSSoundController>();
    }
    // Phase advance of the next fixed step.
    float nextPhaseStep(BobMotion& b) {
        // The phase starts over at 2 pi, so a negative difference means that it wrapped. Going
        // from 6.2 by 0.21 ends near 0.127; the difference of -6.073 plus 6.283 gives 0.21 again.
        // This holds for steps shorter than a full turn.
        const float before = b.timer;
        frames(1);
        float d = b.timer - before;
        if (d < 0) d += 2 * Mathf::PI;
        return d;
    }
    // Notices a step by the change of lastStep after a frame, so the times are exact to one frame.
    // The value at the start is the baseline, which keeps an earlier step out of the result.
    std::vector<double> stepTimes(double seconds) {
        std::vector<double> out;
        float last = steps->lastStep;
        const double end = app.time().time + seconds;
        while (app.time().time < end) {
            frames(1);
            if (steps->lastStep != last) {
                last = steps->lastStep;
                out.push_back(app.time().time);
            }
        }
        return out;
    }
};

TEST_F(Bob, PhaseStepsByGait) {
    struct Case {
        const char* label;
        bool walking, running;
        float step;
    } cases[] = {
        {"walking", true, false, 0.21f},
        {"running", true, true, 0.35f},
        {"standing", false, false, 0.1f},
    };
    // Two frames let the new flags take hold before the step is measured. Running is set together
    // with Walking, and standing still advances the phase, by 0.1.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        rig.motor->Walking = c.walking;
        rig.motor->Running = c.running;
        frames(2);
        EXPECT_NEAR(nextPhaseStep(*rig.bob), c.step, 1e-4f);
        EXPECT_NEAR(nextPhaseStep(*rig.sway), c.step, 1e-4f);
    }
}

// At 0.21 per step a turn takes about 30 steps, so 300 frames cover some ten turns. The upper
// bound on x catches drift, the lower one a camera that does not move at all.
TEST_F(Bob, WalkingTracesAFigureOfEightAroundTheRestPosition) {
    rig.motor->Walking = true;
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    for (int i = 0; i < 300; ++i) {
        frames(1);
        const Vector3 p = rig.cameraHolder->transform().localPosition;
        minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
        EXPECT_LT(rig.bob->timer, 2 * Mathf::PI + 1e-4f);
    }
    EXPECT_LT(maxX - minX, 0.2f);
    EXPECT_GT(maxX - minX, 0.005f);
    EXPECT_NEAR((maxY + minY) / 2, rig.bob->midpoint.y, 0.05f);
}

TEST_F(Bob, InTheAirTheTargetDropsToTheParentsOrigin) {
    rig.motor->Walking = true;
    rig.motor->grounded = false;
    // Thirty seconds leave the camera time to ease over to its target. The way back has the wider
    // tolerance of 0.15 because the player is walking again and the bob goes on around the
    // midpoint.
    run(30);
    EXPECT_LT(rig.cameraHolder->transform().localPosition.magnitude(), 0.05f);
    rig.motor->grounded = true;
    run(30);
    EXPECT_NEAR(rig.cameraHolder->transform().localPosition.y, rig.bob->midpoint.y, 0.15f);
}

TEST_F(Bob, ProneStopsTheCameraBobAndFootstepsButTheWeaponSwaysIdly) {
    rig.motor->Walking = true;
    rig.motor->prone = true;
    frames(2);
    const float camPhase = rig.bob->timer;
    const float lastStep = steps->lastStep;
    frames(30);
    // Exact equality is meant: the phase must stand still, not just slow down, although Walking is
    // still set.
    EXPECT_EQ(rig.bob->timer, camPhase);
    EXPECT_EQ(steps->lastStep, lastStep);
    EXPECT_NEAR(nextPhaseStep(*rig.sway), 0.1f, 1e-4f);
    // Two fields that differ only in the first letter's case: BobbingAmount has to read 0.3 of
    // bobbingAmount while prone.
    EXPECT_NEAR(rig.sway->BobbingAmount, rig.sway->bobbingAmount * 0.3f, 1e-6f);
}

// Three seconds hold six walking intervals of 0.45 s or seven running ones of 0.38 s, so five
// steps are a cautious minimum. The loops begin at the second gap, as the first can still be
// affected by the start or the change of gait.
TEST_F(Bob, FootstepsEveryWalkOrRunInterval) {
    auto step1 = AudioClip::Create("Step1", std::vector<float>(100, 0.1f), 1, 44100);
    auto step2 = AudioClip::Create("Step2", std::vector<float>(100, 0.1f), 1, 44100);
    steps->walkSounds = {step1, step2};
    auto* source = rig.root->GetComponent<AudioSource>();
    rig.motor->Walking = true;
    auto walk = stepTimes(3);
    ASSERT_GE(walk.size(), 5u);
    for (std::size_t i = 2; i < walk.size(); ++i) EXPECT_NEAR(walk[i] - walk[i - 1], 0.45, 0.021) << i;
    EXPECT_TRUE(source->clip == step1 || source->clip == step2);
    rig.motor->Running = true;
    auto runSteps = stepTimes(3);
    ASSERT_GE(runSteps.size(), 5u);
    for (std::size_t i = 2; i < runSteps.size(); ++i) EXPECT_NEAR(runSteps[i] - runSteps[i - 1], 0.38, 0.021) << i;
    rig.motor->Running = rig.motor->Walking = false;
    EXPECT_TRUE(stepTimes(1).empty());
}

TEST_F(Bob, StepsSoundOfTheSurfaceUnderfoot) {
    auto clip = [](const char* name) { return AudioClip::Create(name, std::vector<float>(100, 0.1f), 1, 44100); };
    const auto plain = clip("plain"), metal = clip("metal"), wood = clip("wood");
    steps->walkSounds = {plain};
    steps->surfaceSounds = {{"Metal", {metal}}, {"Wood", {wood}}};
    GameObject& ground = app.createObject("Ground");
    ground.AddComponent<BoxCollider>(Vector3(20, 1, 20));
    // The box is 1 high and centred 1.5 below the player, so its top lies 1.0 below the player's
    // position.
    ground.transform().setPosition(rig.root->transform().position() - Vector3(0, 1.5f, 0));
    auto* source = rig.root->GetComponent<AudioSource>();
    rig.motor->Walking = true;
    // A metal deck, a wooden floor, untagged ground, and no ground within reach (the walk sounds).
    const std::vector<std::pair<std::string, std::shared_ptr<const AudioClip>>> cases = {
        {"Metal", metal}, {"Wood", wood}, {"Untagged", plain}, {"", plain}};
    for (const auto& [tag, expected] : cases) {
        SCOPED_TRACE(tag);
        ground.SetActive(!tag.empty());
        if (!tag.empty()) ground.setTag(tag);
        // The last two cases expect the same clip. Without the reset the fourth would pass on what
        // the third had left behind.
        source->clip.reset();
        // One second covers two walking intervals of 0.45 s, so at least one step must fall into
        // it.
        ASSERT_FALSE(stepTimes(1).empty());
        EXPECT_EQ(source->clip, expected);
    }
}

// The expected step is 0.21 x 0.25 = 0.0525. The fixed step is halved along with the time scale,
// so a 0.01 s frame still holds exactly one. The difference is taken without allowing for a wrap,
// so the phase must not pass 2 pi in that frame.
TEST_F(Bob, SlowMotionQuartersThePhaseStepAtHalfSpeed) {
    rig.motor->Walking = true;
    frames(2);
    app.time().timeScale = 0.5f;
    app.time().fixedDeltaTime = 0.005f;
    frames(2);
    const float before = rig.bob->timer;
    app.frame(0.01f);  // 0.005 s of game time: one fixed step
    EXPECT_NEAR(rig.bob->timer - before, 0.21f * 0.25f, 1e-4f);
}

}  // namespace
}  // namespace bm
