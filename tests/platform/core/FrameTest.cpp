/*
 * Checks how a frame turns real time into game time, how many fixed steps that gives and in which
 * order the hooks run. Frame times are passed in by hand, so no test depends on the clock. A
 * counting component records the steps and updates; for the order, a component and an AppSystem
 * write to one shared list, which shows how their hooks interleave.
 */
#include <gtest/gtest.h>

#include "tests/fixtures/TestApp.h"

namespace bm {
namespace {

struct Counter : Component {
    int fixed = 0, updates = 0;
    std::vector<float> fixedDts;
    void FixedUpdate() override {
        ++fixed;
        fixedDts.push_back(app().time().deltaTime);
    }
    void Update() override { ++updates; }
};

struct FrameFixture : ::testing::Test {
    test::TempDir dir;
    App app{test::testOptions(dir.path())};
    // This initialiser uses app, so it has to stay declared after it.
    Counter* counter = &app.createObject("c").AddComponent<Counter>();
};

struct FixedCase {
    float timeScale;
    float fixedDt;
    float frameDt;
    int frames;
    int expectedFixedSteps;
};

class FixedSteps : public FrameFixture, public ::testing::WithParamInterface<FixedCase> {};

TEST_P(FixedSteps, CountFollowsGameTime) {
    auto c = GetParam();
    app.time().timeScale = c.timeScale;
    app.time().fixedDeltaTime = c.fixedDt;
    // The number of steps is the game time divided by the fixed step. Half speed gives 50 * 0.02 *
    // 0.5 = 0.5 s and 0.5 / 0.02 = 25 steps, while a step of 0.05 s fits 20 times into one second.
    // The updates follow the frames and run even when paused.
    app.frames(c.frames, c.frameDt);
    EXPECT_EQ(counter->fixed, c.expectedFixedSteps);
    EXPECT_EQ(counter->updates, c.frames);
    for (float d : counter->fixedDts) EXPECT_FLOAT_EQ(d, c.fixedDt);  // deltaTime inside a fixed step
}

INSTANTIATE_TEST_SUITE_P(Cases, FixedSteps,
                         ::testing::Values(FixedCase{1.0f, 0.02f, 0.02f, 50, 50},   // one per frame
                                           FixedCase{1.0f, 0.02f, 0.01f, 50, 25},   // every other frame
                                           FixedCase{0.5f, 0.02f, 0.02f, 50, 25},   // slow motion halves them
                                           FixedCase{2.0f, 0.02f, 0.02f, 10, 20},   // fast forward doubles them
                                           FixedCase{0.0f, 0.02f, 0.02f, 10, 0},    // paused
                                           FixedCase{1.0f, 0.05f, 0.02f, 50, 20})); // settable fixed step

TEST_F(FrameFixture, PauseThresholdAndFrameTimeClamp) {
    app.time().timeScale = 0.009f;
    EXPECT_TRUE(app.time().paused());
    // The limit itself counts as running; a scale has to be below 0.01 to be paused.
    app.time().timeScale = 0.01f;
    EXPECT_FALSE(app.time().paused());
    app.time().timeScale = 1;
    double before = app.time().time;
    app.frame(5.0f);  // a hitch of five seconds counts as a third of a second
    EXPECT_NEAR(app.time().time - before, 0.3333333, 1e-6);
    EXPECT_NEAR(app.time().unscaledDeltaTime, 0.3333333, 1e-6);
    // The exact quotient is 16.67. Whole steps alone are run, so without the clamp this one frame
    // would need 250 of them.
    EXPECT_EQ(counter->fixed, 16);  // 0.333 / 0.02
}

TEST_F(FrameFixture, TimeScaleScalesDeltaTime) {
    app.time().timeScale = 0.25f;
    app.frame(0.1f);
    EXPECT_FLOAT_EQ(app.time().deltaTime, 0.025f);
    EXPECT_FLOAT_EQ(app.time().unscaledDeltaTime, 0.1f);
}

// Every step of a frame in its place.
struct Ordered : Component {
    std::vector<std::string>* out;
    void FixedUpdate() override { out->push_back("FixedUpdate"); }
    void Update() override { out->push_back("Update"); }
    void LateUpdate() override { out->push_back("LateUpdate"); }
    void OnGUI() override { out->push_back("OnGUI"); }
    Routine R() {
        // One turn of the loop spans two points of the same frame: the first wait resumes after
        // Update, the second after the GUI passes.
        for (;;) {
            co_await nextFrame();
            out->push_back("routine");
            co_await endOfFrame();
            out->push_back("endOfFrame");
        }
    }
};

struct RecordingSystem : AppSystem {
    std::vector<std::string>* out;
    void beginFrame(App&) override { out->push_back("system.begin"); }
    void fixedStep(App&, float) override { out->push_back("system.fixed"); }
    void render(App&) override { out->push_back("system.render"); }
    void endFrame(App&) override { out->push_back("system.end"); }
};

TEST_F(FrameFixture, FrameOrder) {
    std::vector<std::string> out;
    auto sys = std::make_unique<RecordingSystem>();
    sys->out = &out;
    app.addSystem(std::move(sys));
    auto& o = app.createObject("o").AddComponent<Ordered>();
    o.out = &out;
    o.StartCoroutine(o.R());
    // This frame lets the coroutine settle into its rhythm and is thrown away, so that the list
    // below holds one full frame. Its 0.02 s are also just enough for one fixed step.
    app.frame(0.02f);
    out.clear();
    app.frame(0.02f);
    EXPECT_EQ(out, (std::vector<std::string>{"system.begin", "FixedUpdate", "system.fixed", "Update", "routine", "LateUpdate",
                                             "system.render", "OnGUI", "OnGUI", "endOfFrame", "system.end"}));
    EXPECT_NE(app.system<RecordingSystem>(), nullptr);
}

}  // namespace
}  // namespace bm
