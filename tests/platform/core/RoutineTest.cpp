/*
 * Checks how component coroutines are scheduled within the frame loop: when each kind of wait
 * resumes, what ends a routine early, and how invokes by method name keep the same timing. The
 * component's methods append labels, many stamped with the frame number, to a vector that the
 * fixture or test owns, and the tests look for entries or compare their positions. The fixture
 * runs one frame and clears the vector, so a test body starts between frames with an empty record.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/fixtures/TestApp.h"

namespace bm {
namespace {

using test::TempDir;

// Counts destructions so a test can see that an ended routine's locals were destroyed.
struct Guard {
    int* count;
    explicit Guard(int* c) : count(c) {}
    ~Guard() { ++*count; }
};

class Runner : public Component {
public:
    // Not owned, and Update and LateUpdate use it without a null check, so it must be set before
    // the first frame runs.
    std::vector<std::string>* out = nullptr;
    void Update() override { out->push_back("Update@" + std::to_string(app().time().frameCount)); }
    void LateUpdate() override { out->push_back("LateUpdate@" + std::to_string(app().time().frameCount)); }

    Routine Wait(double t, std::string label) {
        out->push_back(label + ".begin");
        co_await seconds(t);
        out->push_back(label + ".after@" + std::to_string(app().time().frameCount));
    }
    Routine TwoStages(int* guards) {
        // Lives in the coroutine's own frame, so it is destroyed both when the body finishes and
        // when a suspended routine is discarded. The count alone can't tell these apart, which is
        // why tests also look for "stage2".
        Guard g(guards);
        out->push_back("stage1");
        co_await seconds(1.0);
        out->push_back("stage2");
    }
    Routine NextFrames() {
        out->push_back("a@" + std::to_string(app().time().frameCount));
        co_await nextFrame();
        out->push_back("b@" + std::to_string(app().time().frameCount));
        co_await nextFrame();
        out->push_back("c@" + std::to_string(app().time().frameCount));
    }
    Routine Child() {
        out->push_back("child.begin");
        co_await seconds(0.1);
        out->push_back("child.end");
    }
    Routine Parent() {
        out->push_back("parent.begin");
        // Runs the child inside the parent's turn: the child starts without waiting for a frame,
        // and the parent goes on once it has ended.
        co_await Child();
        out->push_back("parent.end@" + std::to_string(app().time().frameCount));
    }
    Routine EndOfFrame() {
        co_await endOfFrame();
        out->push_back("endOfFrame@" + std::to_string(app().time().frameCount));
    }
    Routine Fixed() {
        co_await fixedStep();
        out->push_back("fixed@" + std::to_string(app().time().frameCount));
    }
    Routine StopsItself() {
        out->push_back("self.begin");
        co_await nextFrame();
        StopAllCoroutines();
        out->push_back("self.after-stop");  // still runs: stopping takes effect at the next wait
        co_await nextFrame();
        out->push_back("self.never");
    }
    Routine Throws() {
        co_await nextFrame();
        throw std::runtime_error("boom");
    }
    void Tick() { out->push_back("Tick@" + std::to_string(app().time().frameCount)); }
};

struct RoutineFixture : ::testing::Test {
    // Must stay above app, whose initializer reads the path: members are built in declaration
    // order.
    TempDir dir;
    App app{test::testOptions(dir.path())};
    std::vector<std::string> out;
    Runner* runner = nullptr;
    void SetUp() override {
        GameObject& g = app.createObject("runner");
        runner = &g.AddComponent<Runner>();
        runner->out = &out;
        app.frame(0.1f);  // Start has run
        out.clear();
    }
    bool has(const std::string& s) const { return std::find(out.begin(), out.end(), s) != out.end(); }
    // An absent entry gives out.size(), which is past every real index.
    std::ptrdiff_t indexOf(const std::string& s) const { return std::find(out.begin(), out.end(), s) - out.begin(); }
};

TEST_F(RoutineFixture, FirstStageRunsAtOnce) {
    // No frame is run here: StartCoroutine itself carries the body up to its first wait before it
    // returns.
    runner->StartCoroutine(runner->Wait(1, "w"));
    EXPECT_EQ(out, std::vector<std::string>{"w.begin"});
}

// A wait of t resumes in the first frame at least t game seconds later, after that frame's Update.
struct WaitCase {
    // Example: with dt 0.1 and a wait of 0.45, four frames give 0.4 and five give 0.5, so
    // framesLater is 5. A wait of 0 still costs one frame.
    float dt;
    double wait;
    std::uint64_t framesLater;
};

class WaitTiming : public RoutineFixture, public ::testing::WithParamInterface<WaitCase> {};

TEST_P(WaitTiming, ResumesInFirstFrameAtLeastTLater) {
    auto c = GetParam();
    std::uint64_t startFrame = app.time().frameCount;
    runner->StartCoroutine(runner->Wait(c.wait, "w"));
    std::uint64_t expected = startFrame + c.framesLater;
    // Runs one frame more than expected. The label carries the frame in which the routine resumed,
    // so an early or late resume produces a different label and the lookup fails.
    for (std::uint64_t f = startFrame + 1; f <= expected + 1; ++f) app.frame(c.dt);
    std::string after = "w.after@" + std::to_string(expected);
    ASSERT_TRUE(has(after)) << "expected resume in frame " << expected;
    // After that frame's Update, before its LateUpdate.
    EXPECT_GT(indexOf(after), indexOf("Update@" + std::to_string(expected)));
    EXPECT_LT(indexOf(after), indexOf("LateUpdate@" + std::to_string(expected)));
}

// The last case sits on a rounding edge: 0.02f is slightly less than 0.02, so five exact steps add
// up to just under 0.1, yet the wait must still end in the fifth frame.
INSTANTIATE_TEST_SUITE_P(Cases, WaitTiming,
                         ::testing::Values(WaitCase{0.1f, 0.5, 5}, WaitCase{0.1f, 0.45, 5}, WaitCase{0.25f, 0.5, 2},
                                           WaitCase{0.3f, 1.0, 4}, WaitCase{0.1f, 0.0, 1}, WaitCase{0.02f, 0.1, 5}));

TEST_F(RoutineFixture, NextFrameResumesOncePerFrame) {
    std::uint64_t f = app.time().frameCount;
    runner->StartCoroutine(runner->NextFrames());
    // The first label is written by StartCoroutine in frame f, so two of these three frames are
    // enough for the rest.
    app.frames(3, 0.1f);
    EXPECT_TRUE(has("a@" + std::to_string(f)));
    EXPECT_TRUE(has("b@" + std::to_string(f + 1)));
    EXPECT_TRUE(has("c@" + std::to_string(f + 2)));
}

TEST_F(RoutineFixture, EndingARoutineSkipsItsRemainingStagesAndDestroysItsLocals) {
    struct Case {
        const char* how;
        // A plain function pointer, which lambdas without captures convert to. All share one
        // signature, so each accepts the handle even if it ends the routine through the component
        // or its object.
        void (*end)(Runner&, const RoutineHandle&);
    };
    const Case cases[] = {
        {"StopAllCoroutines", [](Runner& r, const RoutineHandle&) { r.StopAllCoroutines(); }},
        {"StopCoroutine", [](Runner& r, const RoutineHandle& h) { r.StopCoroutine(h); }},
        {"disable", [](Runner& r, const RoutineHandle&) { r.setEnabled(false); }},
        {"deactivate", [](Runner& r, const RoutineHandle&) { r.gameObject().SetActive(false); }},
        {"destroy", [](Runner& r, const RoutineHandle&) { r.app().Destroy(r.gameObject()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        TempDir d;
        // Each case gets its own app, since disabling, deactivating or destroying the runner would
        // spoil the next one.
        App a(test::testOptions(d.path()));
        std::vector<std::string> log;
        auto& r = a.createObject("r").AddComponent<Runner>();
        r.out = &log;
        int guards = 0;
        RoutineHandle h = r.StartCoroutine(r.TwoStages(&guards));
        // Half of the one-second wait has passed, so the routine is still suspended when it is
        // ended.
        a.frame(0.5f);
        EXPECT_TRUE(h.running());
        c.end(r, h);
        // Another 2.5 seconds pass, more than enough for "stage2" to appear if the routine were
        // still alive. After the destroy case the component may be gone, so the checks below use
        // only the handle, the counter, the record and the app.
        a.frames(5, 0.5f);
        // Exactly one: 0 would mean the suspended frame was leaked, 2 that its locals were
        // destroyed twice.
        EXPECT_EQ(guards, 1);
        EXPECT_FALSE(h.running());
        EXPECT_EQ(std::count(log.begin(), log.end(), "stage2"), 0);
        EXPECT_EQ(a.routines().waitingCount(), 0u);
    }
}

TEST_F(RoutineFixture, StopOneRoutineLeavesTheOthers) {
    int g1 = 0, g2 = 0;
    RoutineHandle a = runner->StartCoroutine(runner->TwoStages(&g1));
    RoutineHandle b = runner->StartCoroutine(runner->TwoStages(&g2));
    runner->StopCoroutine(a);
    // 1.2 seconds outlast the one-second wait, so b finishes by itself. Its guard is destroyed by
    // completion, the guard of a by the stop.
    app.frames(12, 0.1f);
    EXPECT_EQ(g1, 1);
    EXPECT_EQ(g2, 1);
    EXPECT_EQ(std::count(out.begin(), out.end(), "stage2"), 1);
    EXPECT_FALSE(b.running());
}

TEST_F(RoutineFixture, NestedRoutineRunsAsPartOfTheParent) {
    std::uint64_t f = app.time().frameCount;
    runner->StartCoroutine(runner->Parent());
    EXPECT_EQ(out, (std::vector<std::string>{"parent.begin", "child.begin"}));
    app.frame(0.1f);
    EXPECT_TRUE(has("child.end"));
    // The child's 0.1 second wait ends in the next frame, and the parent resumes in that same
    // frame rather than one later.
    EXPECT_TRUE(has("parent.end@" + std::to_string(f + 1)));
}

TEST_F(RoutineFixture, EndOfFrameAndFixedStepWaits) {
    std::uint64_t f = app.time().frameCount;
    runner->StartCoroutine(runner->EndOfFrame());
    runner->StartCoroutine(runner->Fixed());
    app.frame(0.02f);
    // Fixed steps run ahead of Update, and a frame of 0.02 seconds is long enough here to include
    // one.
    EXPECT_LT(indexOf("fixed@" + std::to_string(f + 1)), indexOf("Update@" + std::to_string(f + 1)));
    EXPECT_GT(indexOf("endOfFrame@" + std::to_string(f + 1)), indexOf("LateUpdate@" + std::to_string(f + 1)));
}

TEST_F(RoutineFixture, ARoutineMayStopItsOwnComponentsRoutines) {
    runner->StartCoroutine(runner->StopsItself());
    app.frames(3, 0.1f);
    EXPECT_TRUE(has("self.after-stop"));
    EXPECT_FALSE(has("self.never"));
    // The second nextFrame in the routine is where the stop lands, so nothing may be left queued
    // there.
    EXPECT_EQ(app.routines().waitingCount(), 0u);
}

TEST_F(RoutineFixture, AnExceptionEndsOnlyThatRoutineAndIsLogged) {
    runner->StartCoroutine(runner->Throws());
    // The throw happens inside a frame call, not in StartCoroutine, so it must be caught there for
    // this test to get any further.
    app.frames(2, 0.1f);
    EXPECT_TRUE(app.log().contains(LogLevel::Error, "boom"));
    EXPECT_EQ(app.routines().waitingCount(), 0u);
}

TEST_F(RoutineFixture, PausedTimeHoldsTimedWaits) {
    runner->StartCoroutine(runner->Wait(0.2, "w"));
    app.time().timeScale = 0;
    // One second of frame time passes, five times the wait, but at scale 0 none of it counts as
    // game time.
    app.frames(10, 0.1f);
    EXPECT_EQ(std::count_if(out.begin(), out.end(), [](auto& s) { return s.rfind("w.after", 0) == 0; }), 0);
    app.time().timeScale = 1;
    // Two frames of 0.1 make up the whole 0.2 wait, so it resumes now.
    app.frames(2, 0.1f);
    EXPECT_EQ(std::count_if(out.begin(), out.end(), [](auto& s) { return s.rfind("w.after", 0) == 0; }), 1);
}

TEST_F(RoutineFixture, InvokeAndInvokeRepeatingFollowTheSameTiming) {
    // Invoke finds methods by registered name, through the same `on` that message handlers use.
    runner->on("Tick", &Runner::Tick);
    std::uint64_t f = app.time().frameCount;
    runner->Invoke("Tick", 0.3);
    // The call is due after three frames; the fourth shows that a plain Invoke does not repeat.
    app.frames(4, 0.1f);
    EXPECT_EQ(std::count(out.begin(), out.end(), "Tick@" + std::to_string(f + 3)), 1);
    EXPECT_EQ(std::count_if(out.begin(), out.end(), [](auto& s) { return s.rfind("Tick", 0) == 0; }), 1);
    out.clear();
    runner->InvokeRepeating("Tick", 0.1, 0.2);
    EXPECT_TRUE(runner->IsInvoking("Tick"));
    app.frames(5, 0.1f);  // due at +0.1, +0.3, +0.5
    EXPECT_EQ(std::count_if(out.begin(), out.end(), [](auto& s) { return s.rfind("Tick", 0) == 0; }), 3);
    // Cancelling must clear the pending repeat at once, as IsInvoking is checked before another
    // frame runs.
    runner->CancelInvoke("Tick");
    EXPECT_FALSE(runner->IsInvoking("Tick"));
    out.clear();
    app.frames(5, 0.1f);
    EXPECT_EQ(std::count_if(out.begin(), out.end(), [](auto& s) { return s.rfind("Tick", 0) == 0; }), 0);
}

TEST_F(RoutineFixture, InvokeOfAnUnknownMethodIsLogged) {
    runner->Invoke("Missing", 0);
    // A name with no registered method shows up as a log line, not as an exception from Invoke or
    // the frame.
    app.frames(2, 0.1f);
    EXPECT_TRUE(app.log().contains(LogLevel::Error, "no method \"Missing\""));
}

TEST_F(RoutineFixture, StartingOnAnInactiveComponentIsRefused) {
    runner->gameObject().SetActive(false);
    RoutineHandle h = runner->StartCoroutine(runner->Wait(0.1, "w"));
    EXPECT_FALSE(h.running());
    // Calling Wait only creates the routine; its body runs when StartCoroutine accepts it. A
    // refusal therefore leaves no "w.begin" behind.
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(app.log().contains(LogLevel::Error, "inactive"));
}

}  // namespace
}  // namespace bm
