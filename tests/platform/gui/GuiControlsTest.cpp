/*
 * Runs small GUI callbacks through the fixture's frame() and checks the draw list that comes out:
 * rectangles, colours, clipping, draw order and warnings. A callback runs twice per frame, in a
 * Layout and then a Repaint pass, and drawing comes from the second. An entry carries both the
 * rectangle in the callback's coordinates, with group, window and scroll offsets added, and the
 * one on the screen after the matrix. The tests finish reading a list before they run the next
 * frame. Screen size is 1920 x 1080 unless a test pushes another.
 */
#include <gtest/gtest.h>

#include "tests/platform/gui/GuiFixture.h"

namespace bm {
namespace {

using test::expectRect;
using GuiControls = test::GuiFixture;

TEST_F(GuiControls, HealthBoxLandsWhereTheHudSaysWithItsColour) {
    // These match the screen size pushed in SetUp, so the box lands at (1700, 1025).
    const float W = 1920, H = 1080;
    const DrawList& list = frame({{10, [&](Gui& g) {
                                       g.color = Color(1, 1, 1, 0.9f);
                                       g.Box(Rect(W - 220, H - 55, 100, 45), "HP | " + std::to_string(100));
                                   }}});
    const DrawEntry* box = list.find(DrawKind::Box, "HP | 100");
    ASSERT_NE(box, nullptr) << list.describe();
    expectRect(box->rect, Rect(W - 220, H - 55, 100, 45));
    // With no matrix set, the screen rectangle equals the one passed in.
    expectRect(box->screenRect, Rect(W - 220, H - 55, 100, 45));
    EXPECT_EQ(box->color, Color(1, 1, 1, 0.9f));
    EXPECT_EQ(box->styleName, "box");
    EXPECT_EQ(box->depth, 10);
    EXPECT_TRUE(box->enabled);
    EXPECT_FALSE(box->clipped);
}

TEST_F(GuiControls, NothingIsDrawnInTheLayoutPass) {
    // The passes are driven by hand here because frame() would go on to Repaint, which does draw.
    input.beginFrame(0.016f);
    gui.beginFrame();
    gui.beginPass(EventType::Layout);
    gui.Label(Rect(0, 0, 10, 10), "x");
    EXPECT_TRUE(gui.isLayout());
    gui.endPass();
    EXPECT_TRUE(gui.drawList().empty());
}

TEST_F(GuiControls, ReferenceCanvasMatrixMapsToTheScreen) {
    input.pushScreenSize(960, 540);
    const DrawList& list = frame([](Gui& g) {
        // The reference canvas is twice the screen in both directions, so the scale is 0.5 and
        // (100, 200, 400, 100) becomes (50, 100, 200, 50) on the screen.
        g.matrix = GuiMatrix::referenceCanvas(1920, 1080, g.screenSize().x, g.screenSize().y);
        g.Box(Rect(100, 200, 400, 100), "ref");
    });
    const DrawEntry* box = list.find(DrawKind::Box, "ref");
    ASSERT_NE(box, nullptr);
    expectRect(box->rect, Rect(100, 200, 400, 100), "reference rect");
    expectRect(box->screenRect, Rect(50, 100, 200, 50), "screen rect");
}

TEST_F(GuiControls, StateIsResetForEveryComponent) {
    const DrawList& list = frame({{0,
                                   [](Gui& g) {
                                       g.color = Color::red();
                                       g.enabled = false;
                                       // Scale 2 and offset 5 turn the 10 x 10 label at the origin
                                       // into (5, 5, 20, 20).
                                       g.matrix = GuiMatrix::TRS({5, 5}, {2, 2});
                                       g.Label(Rect(0, 0, 10, 10), "first");
                                   }},
                                  {0, [](Gui& g) { g.Label(Rect(0, 0, 10, 10), "second"); }}});
    const DrawEntry* first = list.find(DrawKind::Label, "first");
    const DrawEntry* second = list.find(DrawKind::Label, "second");
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->color, Color::red());
    EXPECT_FALSE(first->enabled);
    expectRect(first->screenRect, Rect(5, 5, 20, 20));
    // The first component leaves its colour, enabled flag and matrix changed on purpose; the
    // second must see the defaults although it shares the same Gui.
    EXPECT_EQ(second->color, Color::white());
    EXPECT_TRUE(second->enabled);
    expectRect(second->screenRect, Rect(0, 0, 10, 10));
}

TEST_F(GuiControls, DrawListRunsFromHighDepthToLowDepth) {
    // Components called out of depth order still come out back to front.
    const DrawList& list = frame({{-10, [](Gui& g) { g.Box(Rect(0, 0, 1, 1), "front"); }},
                                  {10, [](Gui& g) { g.Box(Rect(0, 0, 1, 1), "back"); }},
                                  {0, [](Gui& g) { g.Box(Rect(0, 0, 1, 1), "middle"); }}});
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].text, "back");
    EXPECT_EQ(list[1].text, "middle");
    EXPECT_EQ(list[2].text, "front");
}

TEST_F(GuiControls, ColoursResolveThroughStyleAndGuiState) {
    GuiStyle style("custom");
    style.normal.textColor = Color(0.5f, 0.5f, 0.5f, 1);
    const DrawList& list = frame([&](Gui& g) {
        g.color = Color(1, 1, 1, 0.5f);
        g.contentColor = Color(1, 0, 0, 1);
        g.backgroundColor = Color(0, 1, 0, 1);
        g.Label(Rect(0, 0, 10, 10), "tinted", style);
    });
    const DrawEntry* e = list.find(DrawKind::Label, "tinted");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->styleName, "custom");
    // Style colour, content colour and GUI colour multiply per channel: red is 0.5 * 1 * 1, green
    // and blue are 0.5 * 0 * 1, and alpha is 1 * 1 * 0.5.
    EXPECT_EQ(e->textColor, Color(0.5f, 0, 0, 0.5f));
    // The background tint is multiplied by the GUI colour too, which halves its alpha, but not by
    // the content colour.
    EXPECT_EQ(e->backgroundTint, Color(0, 1, 0, 0.5f));
}

TEST_F(GuiControls, TexturesFollowTheirScaleMode) {
    const TextureRef wide{7, 200, 100};
    struct Case {
        ScaleMode mode;
        Rect image;
        bool clipped;
    };
    // For a 200 x 100 image in a 100 x 100 rectangle, fitting takes the smaller ratio, 0.5, giving
    // 100 x 50 centred at y 25. Cropping takes the larger ratio, 1, giving 200 x 100 centred at x
    // -50, so it has to be clipped to the rectangle.
    const Case cases[] = {
        {ScaleMode::StretchToFill, Rect(0, 0, 100, 100), false},
        {ScaleMode::ScaleToFit, Rect(0, 25, 100, 50), false},
        {ScaleMode::ScaleAndCrop, Rect(-50, 0, 200, 100), true},
    };
    for (const Case& c : cases) {
        const DrawList& list = frame([&](Gui& g) { g.DrawTexture(Rect(0, 0, 100, 100), wide, c.mode); });
        // The count must be one before list[0] is read as the texture's entry.
        ASSERT_EQ(list.count(DrawKind::Texture), 1u);
        const DrawEntry& e = list[0];
        EXPECT_EQ(e.image, wide);
        expectRect(e.imageScreenRect, c.image, "image rect");
        EXPECT_EQ(e.clipped, c.clipped);
        if (c.clipped) expectRect(e.clipRect, Rect(0, 0, 100, 100), "crop");
    }
    const DrawList& none = frame([](Gui& g) { g.DrawTexture(Rect(0, 0, 10, 10), TextureRef{}); });
    EXPECT_TRUE(none.empty()) << "a missing texture draws nothing";
}

TEST_F(GuiControls, WindowContentIsRelativeToTheWindowAndClipped) {
    const DrawList& list = frame([](Gui& g) {
        g.Window(0, Rect(100, 50, 650, 250), [&](int id) {
            EXPECT_EQ(id, 0);
            g.Button(Rect(10, 20, 100, 30), "Close");
            // The label starts at 100 + 600 = 700 and ends at 800, past the window's right edge at
            // 750, so it has to be clipped.
            g.Label(Rect(600, 0, 100, 30), "overflowing");
        }, "Room: A");
    });
    const DrawEntry* win = list.find(DrawKind::Window, "Room: A");
    const DrawEntry* close = list.find(DrawKind::Button, "Close");
    const DrawEntry* over = list.find(DrawKind::Label, "overflowing");
    ASSERT_TRUE(win && close && over) << list.describe();
    expectRect(win->rect, Rect(100, 50, 650, 250));
    EXPECT_EQ(win->styleName, "window");
    // Window position plus local position: 100 + 10 and 50 + 20.
    expectRect(close->rect, Rect(110, 70, 100, 30));
    EXPECT_EQ(close->windowId, 0);
    EXPECT_TRUE(over->clipped);
    expectRect(over->clipRect, Rect(100, 50, 650, 250));
}

TEST_F(GuiControls, WindowsDrawAboveOrdinaryControlsInZOrder) {
    auto draw = [](Gui& g) {
        g.Window(1, Rect(0, 0, 100, 100), [&](int) { g.Label(Rect(0, 0, 10, 10), "in 1"); }, "one");
        g.Window(2, Rect(50, 50, 100, 100), [&](int) { g.Label(Rect(0, 0, 10, 10), "in 2"); }, "two");
        // Called last but expected first in the list, since windows are drawn after ordinary
        // controls whatever the call order.
        g.Box(Rect(0, 0, 500, 500), "after windows");
    };
    const DrawList& list = frame(draw);
    std::vector<std::string> order;
    for (const DrawEntry& e : list) order.push_back(e.text);
    // A window's content follows its own window directly, so window two can cover what is inside
    // window one.
    EXPECT_EQ(order, (std::vector<std::string>{"after windows", "one", "in 1", "two", "in 2"}));
    // A press on window 1 where it is not covered brings it to the front.
    input.click({10, 10});
    // The first frame handles the press and the order is read from a second one, so the test does
    // not depend on whether the reordering shows in the frame of the press itself.
    frame(draw);
    const DrawList& again = frame(draw);
    order.clear();
    for (const DrawEntry& e : again) order.push_back(e.text);
    EXPECT_EQ(order, (std::vector<std::string>{"after windows", "two", "in 2", "one", "in 1"}));
}

TEST_F(GuiControls, GroupsOffsetAndClip) {
    const DrawList& list = frame([](Gui& g) {
        g.BeginGroup(Rect(100, 100, 50, 50));
        g.BeginGroup(Rect(10, 10, 100, 100));
        g.Label(Rect(5, 5, 10, 10), "nested");
        g.EndGroup();
        g.EndGroup();
        g.Label(Rect(5, 5, 10, 10), "outside");
    });
    const DrawEntry* nested = list.find(DrawKind::Label, "nested");
    const DrawEntry* outside = list.find(DrawKind::Label, "outside");
    ASSERT_TRUE(nested && outside);
    expectRect(nested->rect, Rect(115, 115, 10, 10));
    // The outer group covers 100 to 150 and the inner one 110 to 210 on both axes; what they share
    // runs from 110 to 150.
    expectRect(nested->clipRect, Rect(110, 110, 40, 40), "clips intersect");
    expectRect(outside->rect, Rect(5, 5, 10, 10));
    EXPECT_FALSE(outside->clipped);
}

TEST_F(GuiControls, UnbalancedGroupsAreClosedWithAWarning) {
    frame([](Gui& g) {
        g.BeginGroup(Rect(10, 10, 10, 10));
        g.BeginScrollView(Rect(0, 0, 10, 10), {}, Rect(0, 0, 10, 10));
    });
    EXPECT_FALSE(warnings.empty());
    // Cleared so that the last check cannot pass on the warnings about the groups left open above.
    warnings.clear();
    const DrawList& list = frame([](Gui& g) { g.Label(Rect(1, 1, 1, 1), "fresh"); });
    // A group offset leaking out of the previous frame would put this label at (11, 11).
    expectRect(list.find(DrawKind::Label, "fresh")->rect, Rect(1, 1, 1, 1));
    frame([](Gui& g) { g.EndGroup(); });
    EXPECT_FALSE(warnings.empty()) << "an EndGroup without begin is reported";
}

TEST_F(GuiControls, ScrollViewOffsetsClipsAndClampsItsContent) {
    Vector2 result;
    auto draw = [&](Vector2 scroll) {
        // The scroll value is captured by copy because it is a parameter of the outer lambda and
        // is gone by the time frame() runs the returned callback.
        return [&, scroll](Gui& g) {
            result = g.BeginScrollView(Rect(10, 10, 200, 100), scroll, Rect(0, 0, 180, 300));
            g.Button(Rect(0, 60, 180, 30), "row");
            g.Label(Rect(0, 0, 180, 20), "top");
            g.EndScrollView();
        };
    };
    const DrawList& list = frame(draw({0, 50}));
    EXPECT_EQ(result, Vector2(0, 50));
    const DrawEntry* row = list.find(DrawKind::Button, "row");
    const DrawEntry* top = list.find(DrawKind::Label, "top");
    const DrawEntry* view = list.find(DrawKind::ScrollView, "");
    ASSERT_TRUE(row && top && view) << list.describe();
    // View top 10 plus content y 60 minus scroll 50 gives 20.
    expectRect(row->rect, Rect(10, 20, 180, 30), "scroll offset applied");
    expectRect(top->rect, Rect(10, -40, 180, 20));
    EXPECT_TRUE(top->clipped);
    // The vertical bar takes 15 of the 200. The content is 180 wide and fits the remaining 185, so
    // no horizontal bar appears and the full height of 100 stays visible.
    expectRect(top->clipRect, Rect(10, 10, 185, 100), "visible part beside the vertical bar");
    EXPECT_EQ(view->contentSize, Vector2(180, 300));
    EXPECT_EQ(list.count(DrawKind::Scrollbar), 1u);

    frame(draw({0, 1000}));
    // Content height 300 minus visible height 100 leaves 200 to scroll.
    EXPECT_EQ(result, Vector2(0, 200)) << "clamped to content minus visible";
    frame(draw({-5, -5}));
    EXPECT_EQ(result, Vector2(0, 0));
}

}  // namespace
}  // namespace bm
