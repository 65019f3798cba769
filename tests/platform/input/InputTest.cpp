/*
 * Drives Input as a frame loop does: events are queued, beginFrame takes them in, and the queries
 * then describe that frame. The tests cover keys, axes, mouse, text, touch and screen size, and
 * each builds its own Input, so no state passes between them. Inside a test the order of queueing
 * and beginFrame matters: down and up edges last one frame, while held keys, smoothed axes and
 * axis overrides carry over to the next.
 */
#include "platform/input/Input.h"

#include <functional>
#include <gtest/gtest.h>

namespace bm {
namespace {

// The flags do not exclude each other: a tap inside one frame sets all three, and a frame with
// only a release has up without held.
struct KeyState {
    bool down, held, up;
};

KeyState stateOf(const Input& in, KeyCode k) { return {in.GetKeyDown(k), in.GetKey(k), in.GetKeyUp(k)}; }

// A script of frames: what is queued before each frame, and the key's state during it.
TEST(Input, KeyTransitionsPerFrame) {
    struct Frame {
        std::function<void(Input&)> queue;
        KeyState expect;
    };
    struct Case {
        const char* name;
        std::vector<Frame> frames;
    };
    auto press = [](Input& in) { in.press(KeyCode::W); };
    auto release = [](Input& in) { in.release(KeyCode::W); };
    auto nothing = [](Input&) {};
    const std::vector<Case> cases = {
        {"press, hold, release",
         {{press, {true, true, false}}, {nothing, {false, true, false}}, {release, {false, false, true}},
          {nothing, {false, false, false}}}},
        {"tap inside one frame gives down, held and up that frame",
         {{[](Input& in) { in.tap(KeyCode::W); }, {true, true, true}}, {nothing, {false, false, false}}}},
        {"device key repeat while held is not a new press",
         {{press, {true, true, false}}, {press, {false, true, false}}}},
        {"release then press again within one frame",
         {{press, {true, true, false}},
          {[](Input& in) {
               // The key is already held here, so one frame reports both edges. The last event is
               // a press, so the key stays held in the next frame, unlike after a tap.
               in.release(KeyCode::W);
               in.press(KeyCode::W);
           },
           {true, true, true}},
          {nothing, {false, true, false}}}},
        {"release of a key never pressed reports nothing", {{release, {false, false, false}}}},
    };
    for (const Case& c : cases) {
        // A fresh Input for each case, since some scripts end with the key still held.
        Input in;
        for (std::size_t i = 0; i < c.frames.size(); ++i) {
            c.frames[i].queue(in);
            in.beginFrame(0.016f);
            KeyState s = stateOf(in, KeyCode::W);
            EXPECT_EQ(s.down, c.frames[i].expect.down) << c.name << ", frame " << i;
            EXPECT_EQ(s.held, c.frames[i].expect.held) << c.name << ", frame " << i;
            EXPECT_EQ(s.up, c.frames[i].expect.up) << c.name << ", frame " << i;
        }
    }
}

TEST(Input, EventsWaitForTheNextFrame) {
    Input in;
    in.beginFrame(0.016f);
    in.press(KeyCode::Space);
    EXPECT_FALSE(in.GetKey(KeyCode::Space)) << "queued, not yet taken";
    in.beginFrame(0.016f);
    EXPECT_TRUE(in.GetKeyDown("space"));
    EXPECT_TRUE(in.anyKeyDown());
}

TEST(Input, RawAxesFromKeys) {
    struct Case {
        std::vector<KeyCode> held;
        float horizontal, vertical;
    };
    // Opposite keys cancel to 0, even when one is an arrow and the other a letter. Two keys for
    // the same direction do not add up: W with UpArrow gives 1, not 2.
    const Case cases[] = {
        {{}, 0, 0},
        {{KeyCode::D}, 1, 0},
        {{KeyCode::A}, -1, 0},
        {{KeyCode::A, KeyCode::D}, 0, 0},
        {{KeyCode::RightArrow}, 1, 0},
        {{KeyCode::LeftArrow, KeyCode::D}, 0, 0},
        {{KeyCode::W}, 0, 1},
        {{KeyCode::S}, 0, -1},
        {{KeyCode::W, KeyCode::UpArrow}, 0, 1},
        {{KeyCode::W, KeyCode::S}, 0, 0},
        {{KeyCode::DownArrow, KeyCode::A}, -1, -1},
    };
    for (const Case& c : cases) {
        Input in;
        for (KeyCode k : c.held) in.press(k);
        in.beginFrame(0.016f);
        EXPECT_EQ(in.GetAxisRaw("Horizontal"), c.horizontal) << c.held.size();
        EXPECT_EQ(in.GetAxisRaw("Vertical"), c.vertical) << c.held.size();
    }
}

TEST(Input, GetAxisMovesTowardsTheRawValueAtThreeUnitsPerSecond) {
    Input in;
    in.press(KeyCode::D);
    // Each frame lasts 0.1 s, so the axis moves 3 * 0.1 = 0.3. The fourth step would reach 1.2 and
    // is held at the raw value 1.
    const float expectHeld[] = {0.3f, 0.6f, 0.9f, 1.0f, 1.0f};
    for (float e : expectHeld) {
        in.beginFrame(0.1f);
        EXPECT_NEAR(in.GetAxis("Horizontal"), e, 1e-5f);
        EXPECT_EQ(in.GetAxisRaw("Horizontal"), 1.0f);
    }
    in.release(KeyCode::D);
    // The fall uses the same rate: 1.0 - 0.3 = 0.7, while the raw axis drops to 0 at once.
    in.beginFrame(0.1f);
    EXPECT_NEAR(in.GetAxis("Horizontal"), 0.7f, 1e-5f) << "gravity pulls back to 0";
    EXPECT_EQ(in.GetAxisRaw("Horizontal"), 0.0f);
    // Reversing snaps through 0 before moving the other way.
    in.press(KeyCode::A);
    // From 0.7 the snap gives 0 - 0.3 = -0.3. Without it the axis would still be at 0.4.
    in.beginFrame(0.1f);
    EXPECT_NEAR(in.GetAxis("Horizontal"), -0.3f, 1e-5f);
}

TEST(Input, SettingsChangeSmoothingRates) {
    Input in;
    in.settings.axisSensitivity = 10.0f;
    in.press(KeyCode::W);
    // One frame moves the axis by 10 * 0.05 = 0.5.
    in.beginFrame(0.05f);
    EXPECT_NEAR(in.GetAxis("Vertical"), 0.5f, 1e-5f);
}

TEST(Input, MouseAxesArePixelMotionTimesSensitivityWithYUp) {
    Input in;
    in.pushScreenSize(1280, 720);
    in.moveMouse({100, 100});
    // This frame settles the cursor at (100, 100), so the deltas below hold only the motion queued
    // after it.
    in.beginFrame(0.016f);
    in.moveMouseBy({10, -5});  // right and up on screen
    in.moveMouseBy({10, 0});
    in.beginFrame(0.016f);
    // The two moves add up to (20, -5) in GUI pixels, where y grows downwards. At the default
    // sensitivity, 20 pixels read as 2.0, and y is flipped, so 5 pixels up read as +0.5.
    EXPECT_FLOAT_EQ(in.GetAxis("Mouse X"), 2.0f);
    EXPECT_FLOAT_EQ(in.GetAxis("Mouse Y"), 0.5f);
    EXPECT_EQ(in.mouseDelta(), Vector2(20, 5));
    EXPECT_EQ(in.guiMousePosition(), Vector2(120, 95));
    // This position counts y from the bottom of the screen: 720 - 95 = 625. It needs the screen
    // size pushed above.
    EXPECT_EQ(in.mousePosition(), Vector2(120, 625));
    in.settings.mouseSensitivity = 1.0f;
    // Sensitivity is applied when the axis is queried, so the new value changes the reading
    // without another beginFrame.
    EXPECT_FLOAT_EQ(in.GetAxisRaw("Mouse X"), 20.0f);
    in.beginFrame(0.016f);
    EXPECT_EQ(in.GetAxis("Mouse X"), 0.0f) << "no motion, no axis";
}

TEST(Input, RelativeMotionKeepsTheCursorWhereTheDeviceSaysItIs) {
    Input in;
    // The second argument is the motion itself. It is reported as given and neither worked out
    // from the position nor added to it.
    in.pushMouseMove({50, 50}, {7, 3});  // relative mode: the cursor is held at the centre
    in.beginFrame(0.016f);
    EXPECT_EQ(in.guiMousePosition(), Vector2(50, 50));
    EXPECT_EQ(in.guiMouseDelta(), Vector2(7, 3));
}

TEST(Input, SetAxisOverridesBothQueriesUntilCleared) {
    Input in;
    in.press(KeyCode::D);
    // D is held as well, so the key alone would give a raw 1 and a smoothed 0.3. The override
    // replaces both and is not smoothed.
    in.setAxis("Horizontal", -0.25f);
    in.setAxis("Mouse X", 3.0f);
    in.beginFrame(0.1f);
    EXPECT_EQ(in.GetAxis("Horizontal"), -0.25f);
    EXPECT_EQ(in.GetAxisRaw("Horizontal"), -0.25f);
    EXPECT_EQ(in.GetAxis("Mouse X"), 3.0f);
    in.beginFrame(0.1f);
    EXPECT_EQ(in.GetAxis("Mouse X"), 3.0f) << "held until cleared";
    in.clearAxis("Horizontal");
    in.beginFrame(0.1f);
    // D was never released, so it drives the axis again once the override is gone. The override on
    // the other axis stays.
    EXPECT_EQ(in.GetAxisRaw("Horizontal"), 1.0f);
    EXPECT_EQ(in.GetAxis("Mouse X"), 3.0f);
    in.clearAxes();
    in.beginFrame(0.1f);
    EXPECT_EQ(in.GetAxis("Mouse X"), 0.0f);
    EXPECT_EQ(in.GetAxis("Not An Axis"), 0.0f);
}

TEST(Input, InjectionIsIndistinguishableFromDeviceEvents) {
    Input device, injected;
    device.pushScreenSize(800, 600);
    injected.pushScreenSize(800, 600);
    // Frame 1: mouse moves and clicks, a key goes down.
    device.pushMouseMove({30, 40});
    device.pushMouseButton(0, true);
    device.pushMouseButton(0, false);
    device.pushKeyEvent(KeyCode::LeftShift, true);
    injected.click({30, 40});
    injected.press(KeyCode::LeftShift);
    // Frame 2: key up, text.
    std::vector<std::function<void()>> frame2 = {
        [&] {
            device.pushKeyEvent(KeyCode::LeftShift, false);
            device.pushText("ok");
        },
        [&] {
            injected.release(KeyCode::LeftShift);
            injected.typeText("ok");
        }};
    for (int f = 0; f < 2; ++f) {
        // Queued only on the second pass, after the first frame has been taken, so that the key's
        // press and release fall in different frames.
        if (f == 1) {
            frame2[0]();
            frame2[1]();
        }
        device.beginFrame(0.02f);
        injected.beginFrame(0.02f);
        // Mouse buttons have key codes too, so this loop also compares the edges of the click.
        for (int k = 1; k < kKeyCodeCount; ++k) {
            KeyCode key = static_cast<KeyCode>(k);
            EXPECT_EQ(device.GetKey(key), injected.GetKey(key)) << keyCodeName(key) << " frame " << f;
            EXPECT_EQ(device.GetKeyDown(key), injected.GetKeyDown(key)) << keyCodeName(key) << " frame " << f;
            EXPECT_EQ(device.GetKeyUp(key), injected.GetKeyUp(key)) << keyCodeName(key) << " frame " << f;
        }
        EXPECT_EQ(device.mousePosition(), injected.mousePosition());
        EXPECT_EQ(device.inputString(), injected.inputString());
        EXPECT_EQ(device.GetAxis("Mouse X"), injected.GetAxis("Mouse X"));
        ASSERT_EQ(device.mouseButtonEvents().size(), injected.mouseButtonEvents().size());
    }
}

TEST(Input, ClickReportsButtonTransitionsAtTheirPositions) {
    Input in;
    // A click queues a press and a release, so both edges and both events show in the same frame.
    in.click({12, 34}, 1);
    in.beginFrame(0.016f);
    EXPECT_TRUE(in.GetMouseButtonDown(1));
    EXPECT_TRUE(in.GetMouseButtonUp(1));
    EXPECT_TRUE(in.GetKeyDown(KeyCode::Mouse1));
    EXPECT_FALSE(in.GetMouseButtonDown(0));
    ASSERT_EQ(in.mouseButtonEvents().size(), 2u);
    EXPECT_TRUE(in.mouseButtonEvents()[0].down);
    EXPECT_EQ(in.mouseButtonEvents()[0].position, Vector2(12, 34));
    EXPECT_FALSE(in.mouseButtonEvents()[1].down);
    in.pushMouseButton(9, true);  // buttons past the fifth are ignored
    in.beginFrame(0.016f);
    EXPECT_TRUE(in.mouseButtonEvents().empty());
}

TEST(Input, TypedTextKeepsOrderWithBackspaceAndReturn) {
    Input in;
    // C3 A9 is the UTF-8 form of one character: inputString keeps its two bytes, while the key
    // events carry it as the single code point U+00E9.
    in.pushText("h\xC3\xA9");
    in.tap(KeyCode::Backspace);
    in.pushText("a\bz\x01");  // control characters in text are dropped: only keys make them
    in.tap(KeyCode::Return);
    in.beginFrame(0.016f);
    EXPECT_EQ(in.inputString(), std::string("h\xC3\xA9\b") + "az\n");
    std::vector<char32_t> chars;
    // Releases and events without a character are skipped, which leaves one entry per typed
    // character, with text and keys in the order they were queued.
    for (const KeyEvent& e : in.keyEvents())
        if (e.down && e.character) chars.push_back(e.character);
    EXPECT_EQ(chars, (std::vector<char32_t>{U'h', U'\u00E9', U'\b', U'a', U'z', U'\n'}));
    in.beginFrame(0.016f);
    EXPECT_TRUE(in.inputString().empty());
    EXPECT_TRUE(in.keyEvents().empty());
}

TEST(Input, ScreenSizeArrivesWithTheFrame) {
    Input in;
    in.pushScreenSize(960, 540);
    in.beginFrame(0.016f);
    EXPECT_EQ(in.screenWidth(), 960);
    EXPECT_EQ(in.screenHeight(), 540);
    // The top edge in GUI coordinates is y = 0, which becomes 540 - 0 = 540 when counted from the
    // bottom.
    in.moveMouse({0, 0});
    in.beginFrame(0.016f);
    EXPECT_EQ(in.mousePosition(), Vector2(0, 540));
}

TEST(Input, TouchPointsReportPhases) {
    Input in;
    // The 3 identifies the finger, and the move and the release must use the same number to
    // continue this touch.
    in.touchDown(3, {10, 10});
    in.beginFrame(0.016f);
    ASSERT_EQ(in.touches().size(), 1u);
    EXPECT_EQ(in.touches()[0].phase, TouchPhase::Began);
    // No event is queued here: the phase moves on by itself from Began to Stationary.
    in.beginFrame(0.016f);
    EXPECT_EQ(in.touches()[0].phase, TouchPhase::Stationary);
    in.touchMove(3, {15, 10});
    in.beginFrame(0.016f);
    EXPECT_EQ(in.touches()[0].phase, TouchPhase::Moved);
    EXPECT_EQ(in.touches()[0].deltaPosition, Vector2(5, 0));
    in.touchUp(3, {15, 10});
    // A lifted touch stays in the list for this one frame so that its Ended phase can be read, and
    // is gone in the next.
    in.beginFrame(0.016f);
    EXPECT_EQ(in.touches()[0].phase, TouchPhase::Ended);
    in.beginFrame(0.016f);
    EXPECT_TRUE(in.touches().empty());
}

}  // namespace
}  // namespace bm
