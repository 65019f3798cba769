/*
 * Feeds mouse, wheel, key and text events into Input and checks how the controls react over one or
 * more frames. Events are queued first, and the next frame() hands them to the GUI, whose callback
 * then runs in a Layout and a Repaint pass. Clicks are reported in Repaint, so flags assigned in
 * both passes end up with the right answer and counters rise once. The Gui carries focus and the
 * held control from frame to frame, while values such as text, slider position and scroll offset
 * live in the test and are passed back in.
 */
#include <gtest/gtest.h>

#include "tests/platform/gui/GuiFixture.h"

namespace bm {
namespace {

using test::expectRect;
using GuiInput = test::GuiFixture;

TEST_F(GuiInput, ButtonClickNeedsPressAndReleaseInside) {
    struct Case {
        const char* name;
        Vector2 down, up;
        bool enabled;
        bool clicked;
    };
    const Rect r(100, 100, 200, 50);
    // The button covers x 100 to 300 and y 100 to 150 with the far edges left out, so a press at x
    // 300 misses. Press and release arrive within one frame in these cases.
    const Case cases[] = {
        {"down and up inside", {150, 120}, {160, 130}, true, true},
        {"down outside, up inside", {50, 50}, {150, 120}, true, false},
        {"down inside, up outside", {150, 120}, {400, 400}, true, false},
        {"disabled", {150, 120}, {150, 120}, false, false},
        {"on the far edge (exclusive)", {300, 120}, {300, 120}, true, false},
    };
    // Input and Gui are shared by the cases, so every case ends with a release and leaves no
    // button held for the next.
    for (const Case& c : cases) {
        input.moveMouse(c.down);
        input.pushMouseButton(0, true);
        input.moveMouse(c.up);
        input.pushMouseButton(0, false);
        // Counts over both passes, so a click reported in Layout as well would show up as 2.
        int trues = 0;
        const DrawList& list = frame([&](Gui& g) {
            g.enabled = c.enabled;
            if (g.Button(r, "Join Room")) ++trues;
        });
        EXPECT_EQ(trues, c.clicked ? 1 : 0) << c.name;
        ASSERT_NE(list.find(DrawKind::Button, "Join Room"), nullptr);
        // A disabled button is still drawn and carries the flag in its entry.
        EXPECT_EQ(list.find(DrawKind::Button, "Join Room")->enabled, c.enabled) << c.name;
    }
}

TEST_F(GuiInput, PressInOneFrameReleaseInTheNextClicksOnce) {
    int clicks = 0;
    auto draw = [&](Gui& g) {
        if (g.Button(Rect(0, 0, 100, 100), "b")) ++clicks;
    };
    input.moveMouse({50, 50});
    input.pushMouseButton(0, true);
    const DrawList& held = frame(draw);
    EXPECT_EQ(clicks, 0);
    // Holding the mouse makes the button Active without clicking it; the click waits for the
    // release.
    EXPECT_EQ(held.find(DrawKind::Button, "b")->state, StyleState::Active);
    input.pushMouseButton(0, false);
    frame(draw);
    EXPECT_EQ(clicks, 1);
    frame(draw);
    EXPECT_EQ(clicks, 1) << "no second click without a new press";
    const DrawList& hover = frame(draw);
    // The pointer never left the button, so once the click is over it falls back to Hover.
    EXPECT_EQ(hover.find(DrawKind::Button, "b")->state, StyleState::Hover);
}

TEST_F(GuiInput, TopMostButtonTakesTheClick) {
    struct Case {
        const char* name;
        Vector2 at;
        bool backClicked, frontClicked;
    };
    // The buttons overlap from 50 to 100 on both axes, so (75, 75) hits both and (25, 25) just the
    // back one.
    const Case cases[] = {
        {"overlap goes to the lower depth", {75, 75}, false, true},
        {"outside the front button the back one works", {25, 25}, true, false},
    };
    for (const Case& c : cases) {
        bool back = false, front = false;
        input.click(c.at);
        // The back button is called before the front one, yet it must already give up a click in
        // the overlap.
        frame({{10, [&](Gui& g) { back = g.Button(Rect(0, 0, 100, 100), "back"); }},
               {-5, [&](Gui& g) { front = g.Button(Rect(50, 50, 100, 100), "front"); }}});
        EXPECT_EQ(back, c.backClicked) << c.name;
        EXPECT_EQ(front, c.frontClicked) << c.name;
    }
    // At equal depth the later control is on top.
    bool first = false, second = false;
    input.click({75, 75});
    frame([&](Gui& g) {
        first = g.Button(Rect(0, 0, 100, 100), "first");
        second = g.Button(Rect(50, 50, 100, 100), "second");
    });
    EXPECT_FALSE(first);
    EXPECT_TRUE(second);
}

TEST_F(GuiInput, WindowsShieldWhatIsUnderThem) {
    bool under = false, inside = false;
    auto draw = [&](Gui& g) {
        under = g.Button(Rect(0, 0, 300, 300), "under");
        // In screen coordinates the inner button covers x 110 to 160 and y 130 to 150, which is
        // why (150, 200) hits the window but not the button.
        g.Window(3, Rect(100, 100, 200, 200), [&](int) { inside = g.Button(Rect(10, 30, 50, 20), "inside"); }, "w");
    };
    input.click({150, 200});  // on the window, not on its button
    frame(draw);
    EXPECT_FALSE(under);
    EXPECT_FALSE(inside);
    input.click({120, 140});  // the window's button
    frame(draw);
    EXPECT_TRUE(inside);
    EXPECT_FALSE(under);
    input.click({50, 50});  // beside the window
    frame(draw);
    EXPECT_TRUE(under);
}

TEST_F(GuiInput, ClicksGoThroughTheInverseMatrix) {
    input.pushScreenSize(960, 540);
    bool clicked = false;
    auto draw = [&](Gui& g) {
        // The scale is 0.5, so the button covers (50, 100, 200, 50) on the screen and the mouse
        // position has to be doubled before it is compared with the reference rectangle.
        g.matrix = GuiMatrix::referenceCanvas(1920, 1080, 960, 540);
        clicked = g.Button(Rect(100, 200, 400, 100), "scaled");
    };
    input.click({60, 110});  // reference (120, 220)
    frame(draw);
    EXPECT_TRUE(clicked);
    input.click({450, 260});  // reference (900, 520): outside, though inside in reference numbers
    frame(draw);
    EXPECT_FALSE(clicked);
}

TEST_F(GuiInput, ClippedPartOfAScrollViewIsNotClickable) {
    bool clicked = false;
    auto draw = [&](Gui& g) {
        g.BeginScrollView(Rect(0, 0, 200, 100), {0, 0}, Rect(0, 0, 180, 400));
        // The button spans y 80 to 140 and the view ends at 100, so just its top 20 can take a
        // click.
        clicked = g.Button(Rect(0, 80, 180, 60), "half visible");
        g.EndScrollView();
    };
    input.click({50, 90});
    frame(draw);
    EXPECT_TRUE(clicked);
    input.click({50, 120});  // inside the button, below the view
    frame(draw);
    EXPECT_FALSE(clicked);
}

TEST_F(GuiInput, TextFieldTakesFocusTypingAndMaxLength) {
    std::string name = "Player 123";
    auto draw = [&](Gui& g) {
        // The name goes to the next control drawn, so this has to come directly before the field.
        g.SetNextControlName("NameField");
        name = g.TextField(Rect(0, 0, 900, 65), name, 15);
    };
    input.typeText("ignored");
    frame(draw);
    EXPECT_EQ(name, "Player 123") << "no focus, no typing";
    EXPECT_EQ(gui.GetNameOfFocusedControl(), "");

    // The press that gives focus and the typing sit in the same frame, and the text is still
    // accepted.
    input.click({10, 10});
    input.typeText("4567890ABC");  // 10 more, only 5 fit
    const DrawList& list = frame(draw);
    // The text had 10 characters and the limit is 15, so 4 to 8 go in and the rest is dropped.
    EXPECT_EQ(name, "Player 12345678");
    EXPECT_EQ(gui.GetNameOfFocusedControl(), "NameField");
    const DrawEntry* field = list.find(DrawKind::TextField, "Player 12345678");
    ASSERT_NE(field, nullptr);
    EXPECT_TRUE(field->focused);
    EXPECT_EQ(field->controlName, "NameField");

    input.tap(KeyCode::Backspace);
    input.tap(KeyCode::Backspace);
    // Two bytes in UTF-8 but one character. The two backspaces before it cut the text to "Player
    // 123456".
    input.typeText("\xC3\xA9");
    input.tap(KeyCode::Return);  // single line: ignored
    frame(draw);
    EXPECT_EQ(name, "Player 123456\xC3\xA9");

    input.click({1000, 500});  // a press on nothing drops the focus
    frame(draw);
    EXPECT_EQ(gui.GetNameOfFocusedControl(), "");
    input.typeText("x");
    frame(draw);
    EXPECT_EQ(name, "Player 123456\xC3\xA9");
}

TEST_F(GuiInput, TextFieldCutsLongTextAndFocusByName) {
    std::string a = "a-very-long-room-name", b = "b";
    auto draw = [&](Gui& g) {
        g.SetNextControlName("A");
        a = g.TextField(Rect(0, 0, 100, 20), a, 15);
        g.SetNextControlName("B");
        // With -1 the field is not cut, so the text may grow.
        b = g.TextField(Rect(0, 30, 100, 20), b, -1);
    };
    frame(draw);
    // The limit applies even without focus or typing: the first 15 characters stay.
    EXPECT_EQ(a, "a-very-long-roo");
    // Focus is set between frames here, so the text queued next reaches the field in the following
    // frame.
    gui.FocusControl("B");
    input.typeText("cd");
    frame(draw);
    EXPECT_EQ(b, "bcd");
    EXPECT_EQ(a, "a-very-long-roo");
    gui.FocusControl("");
    input.typeText("e");
    frame(draw);
    EXPECT_EQ(b, "bcd");
    // A disabled field neither takes focus nor text.
    gui.FocusControl("B");
    input.typeText("f");
    // Disables the GUI first and then draws the same two fields, so the names still exist but the
    // controls cannot be used.
    frame([&](Gui& g) {
        g.enabled = false;
        draw(g);
    });
    EXPECT_EQ(b, "bcd");
}

TEST_F(GuiInput, SliderFollowsTheDrag) {
    float value = 30.0f;
    bool enabled = true;
    auto draw = [&](Gui& g) {
        g.enabled = enabled;
        // The thumb is 10 wide, which leaves 200 of the 210 for travel: the value is (mouse x -
        // 105) / 200 * 100, kept between 0 and 100.
        value = g.HorizontalSlider(Rect(100, 100, 210, 20), value, 0, 100);
    };
    frame(draw);
    EXPECT_FLOAT_EQ(value, 30.0f) << "untouched";
    // At value 30 the thumb sits at x 160 to 170, so this press lands on the track beside it and
    // makes the value jump.
    input.moveMouse({105, 110});  // the thumb's centre at the left end
    input.pushMouseButton(0, true);
    frame(draw);
    EXPECT_FLOAT_EQ(value, 0.0f);
    input.moveMouse({205, 300});  // dragging may leave the rectangle
    const DrawList& list = frame(draw);
    EXPECT_FLOAT_EQ(value, 50.0f);
    const DrawEntry* s = list.find(DrawKind::Slider, "");
    ASSERT_NE(s, nullptr);
    expectRect(s->thumbRect, Rect(200, 100, 10, 20));
    EXPECT_EQ(s->state, StyleState::Active);
    // The move and the release share a frame; the last position still counts, and 900 is clamped
    // to the maximum.
    input.moveMouse({900, 110});
    input.pushMouseButton(0, false);
    frame(draw);
    EXPECT_FLOAT_EQ(value, 100.0f);
    input.moveMouse({150, 110});
    frame(draw);
    EXPECT_FLOAT_EQ(value, 100.0f) << "released: the mouse no longer moves it";
    enabled = false;
    input.click({150, 110});
    frame(draw);
    EXPECT_FLOAT_EQ(value, 100.0f) << "disabled";
}

TEST_F(GuiInput, WheelScrollsTheInnermostViewUnderTheMouse) {
    Vector2 outer, inner;
    auto draw = [&](Gui& g) {
        outer = g.BeginScrollView(Rect(0, 0, 400, 300), outer, Rect(0, 0, 380, 1000));
        inner = g.BeginScrollView(Rect(10, 10, 200, 100), inner, Rect(0, 0, 180, 500));
        g.EndScrollView();
        g.EndScrollView();
    };
    input.moveMouse({50, 50});
    input.pushMouseWheel({0, -2});  // towards the user: content moves up
    frame(draw);
    // Two wheel steps move the view by 40, so one step is 20. The outer view lies under the mouse
    // as well but must not move.
    EXPECT_EQ(inner, Vector2(0, 40));
    EXPECT_EQ(outer, Vector2(0, 0));
    // This point is inside the outer view and outside the inner one, which ends at (210, 110).
    input.moveMouse({300, 250});
    input.pushMouseWheel({0, -1});
    frame(draw);
    EXPECT_EQ(outer, Vector2(0, 20));
    EXPECT_EQ(inner, Vector2(0, 40));
}

TEST_F(GuiInput, ScrollbarDragMovesTheView) {
    Vector2 scroll;
    auto draw = [&](Gui& g) {
        scroll = g.BeginScrollView(Rect(0, 0, 200, 100), scroll, Rect(0, 0, 185, 400));
        g.EndScrollView();
    };
    frame(draw);
    // Thumb: 100 * 100 / 400 = 25 high on a 100 track; grabbing its middle and moving down 75 reaches the end.
    input.moveMouse({190, 12});
    input.pushMouseButton(0, true);
    frame(draw);
    // Taking hold of the thumb does not move it.
    EXPECT_NEAR(scroll.y, 0.0f, 0.01f);
    // The thumb can travel 100 - 25 = 75 while the content scrolls 400 - 100 = 300, so one pixel
    // is worth 4 and 37.5 gives 150.
    input.moveMouse({190, 12 + 37.5f});
    frame(draw);
    EXPECT_NEAR(scroll.y, 150.0f, 0.01f);
    // Far below the track, so the offset stops at its maximum of 300.
    input.moveMouse({190, 200});
    input.pushMouseButton(0, false);
    frame(draw);
    EXPECT_NEAR(scroll.y, 300.0f, 0.01f);
}

TEST_F(GuiInput, KeyEventsAreVisibleToTheGui) {
    input.typeText("t");
    input.tap(KeyCode::Return);
    std::vector<char32_t> seen;
    frame([&](Gui& g) {
        // The callback also runs in the Layout pass, and collecting there too would list the keys
        // twice.
        if (!g.isRepaint()) return;
        for (const KeyEvent& e : g.keyEvents())
            if (e.down && e.character) seen.push_back(e.character);
    });
    EXPECT_EQ(seen, (std::vector<char32_t>{U't', U'\n'}));
}

// The key that gives a field the focus (T opening the chat) is not typed into it; what follows is,
// and a focused field holds the input focus, so the game reads none of it.
TEST_F(GuiInput, TheFrameThatFocusesAFieldTypesNothingIntoItAndTheFieldHoldsTheFocus) {
    std::string chat;
    bool open = false;
    auto draw = [&](Gui& g) {
        if (!open) return;
        g.SetNextControlName("ChatField");
        chat = g.TextField(Rect(0, 0, 400, 30), chat, -1);
    };
    // The key press, read by GetKeyDown, and the character, meant for text fields, are queued
    // separately.
    input.tap(KeyCode::T);
    input.typeText("t");
    frame({{0, [&](Gui& g) {
        // Opening happens in the first pass, Layout, so the field exists in both passes; the check
        // on open keeps the second pass from opening it again.
        if (!open && input.GetKeyDown(KeyCode::T)) {
            open = true;
            g.FocusControl("ChatField");
        }
        draw(g);
    }}});
    EXPECT_EQ(chat, "");
    EXPECT_TRUE(input.focusHeld());
    input.tap(KeyCode::R);
    input.typeText("r");
    frame(draw);
    EXPECT_EQ(chat, "r");
    // The key was tapped, but the focused field hides it from the game's key query.
    EXPECT_FALSE(input.GetKeyDown(KeyCode::R)) << "typing r does not reload";

    // Closed and opened again under the same name: the opening key is again not typed.
    open = false;
    // The field is not drawn in these frames, and its hold on the input focus must end with it.
    frame(draw);
    frame(draw);
    EXPECT_FALSE(input.focusHeld());
    input.typeText("t");
    open = true;
    frame({{0, [&](Gui& g) {
        g.FocusControl("ChatField");
        draw(g);
    }}});
    EXPECT_EQ(chat, "r");
}

}  // namespace
}  // namespace bm
