/*
 * Describes rows, columns, areas and scroll views through GuiLayout and compares the rectangles
 * the controls end up with. The layout needs both passes: Layout gathers the entries with their
 * sizes and options, and Repaint draws them at the computed places. A callback therefore has to
 * make the same calls in the same order in both, and one test breaks that on purpose. Most
 * expected numbers add up widths, the margin of 4 between neighbours, style padding and the area's
 * origin; heights and widths that depend on the font are measured with CalcSize.
 */
#include <gtest/gtest.h>

#include "tests/platform/gui/GuiFixture.h"

namespace bm {
namespace {

using test::expectRect;
using L = GuiLayout;
using GuiLayoutRects = test::GuiFixture;

TEST_F(GuiLayoutRects, RoomRowFixedWidthsAndFlexibleSpacePushTheButtonRight) {
    const DrawList& list = frame([](Gui& g) {
        GuiLayout& l = g.layout();
        l.BeginArea(Rect(0, 0, 1920, 1080));
        l.BeginHorizontal();
        l.Label("Room A", {L::Width(850)});
        l.Label("Arena", {L::Width(335)});
        l.Label("3/12", {L::Width(180)});
        // Takes up whatever width the row has left, here the stretch between the last label and
        // the button.
        l.FlexibleSpace();
        l.Button("Join Room", {L::Width(300), L::Height(85)});
        l.EndHorizontal();
        l.EndArea();
    });
    const DrawEntry* name = list.find(DrawKind::Label, "Room A");
    const DrawEntry* map = list.find(DrawKind::Label, "Arena");
    const DrawEntry* count = list.find(DrawKind::Label, "3/12");
    const DrawEntry* join = list.find(DrawKind::Button, "Join Room");
    ASSERT_TRUE(name && map && count && join) << list.describe();
    // The label height depends on the font and the skin, so it is measured rather than written
    // down.
    float labelH = gui.CalcSize("Room A", gui.currentSkin().label).y;
    expectRect(name->rect, Rect(0, 0, 850, labelH), "name");
    // Margins of neighbours are not added up: 850 + 4 = 854, and then 854 + 335 + 4 = 1193 for the
    // next label.
    expectRect(map->rect, Rect(854, 0, 335, labelH), "neighbours keep the larger margin");
    expectRect(count->rect, Rect(1193, 0, 180, labelH), "count");
    // The button ends flush with the area, 1920 - 300 = 1620, since its margin does not count at
    // the outer edge. Labels keep their own height beside the taller button.
    expectRect(join->rect, Rect(1620, 0, 300, 85), "pushed to the far side");
}

TEST_F(GuiLayoutRects, VerticalFlexibleSpaceAndStretching) {
    const DrawList& list = frame([](Gui& g) {
        GuiLayout& l = g.layout();
        l.BeginArea(Rect(10, 20, 200, 500));
        l.Button("Top", {L::Height(50)});
        l.FlexibleSpace();
        l.Button("Bottom", {L::Height(50), L::ExpandWidth(false)});
        l.EndArea();
    });
    const DrawEntry* top = list.find(DrawKind::Button, "Top");
    const DrawEntry* bottom = list.find(DrawKind::Button, "Bottom");
    ASSERT_TRUE(top && bottom);
    expectRect(top->rect, Rect(10, 20, 200, 50), "buttons stretch across a vertical group");
    float ownWidth = gui.CalcSize("Bottom", gui.currentSkin().button).x;
    // The area is 500 high and the button 50, so it starts 450 below the area's top at 20.
    expectRect(bottom->rect, Rect(10, 20 + 450, ownWidth, 50), "ExpandWidth(false) keeps its own width");
}

TEST_F(GuiLayoutRects, SpacesAndSharedStretch) {
    struct Case {
        const char* name;
        std::function<void(GuiLayout&)> row;
        const char* probe;
        // The height is -1 because just x and width are compared.
        Rect expect;
    };
    const std::vector<Case> cases = {
        {"Space adds to the neighbours' margins",
         [](GuiLayout& l) {
             // The label ends at 100, then come its margin 4, the space 5 and the next label's
             // margin 4, which makes 113. Without the space the two margins would share a single
             // 4.
             l.Label("a", {L::Width(100)});
             l.Space(5);
             l.Label("b", {L::Width(100)});
         },
         "b", Rect(113, 0, 100, -1)},
        {"stretching buttons share the spare room",
         [](GuiLayout& l) {
             // Of the 400, one gap of 4 is taken off and the rest is halved: 198 each, the second
             // starting at 198 + 4 = 202.
             l.Button("Opt 1");
             l.Button("Opt 2");
         },
         "Opt 2", Rect(202, 0, 198, -1)},
        {"MinWidth widens an entry",
         [](GuiLayout& l) {
             // The text alone is narrower than 120, so the minimum decides and the next label
             // starts at 120 + 4. ExpandWidth(false) keeps it from growing further.
             l.Label("m", {L::MinWidth(120), L::ExpandWidth(false)});
             l.Label("n", {L::Width(10)});
         },
         "n", Rect(124, 0, 10, -1)},
        {"a slider takes the rest of the row",
         [](GuiLayout& l) {
             // The slider starts at 100 + 4 and gets 400 - 104 = 296.
             l.Label("Volume", {L::Width(100)});
             l.HorizontalSlider(40, 0, 100);
         },
         "", Rect(104, 0, 296, -1)},
    };
    for (const Case& c : cases) {
        const DrawList& list = frame([&](Gui& g) {
            g.layout().BeginArea(Rect(0, 0, 400, 100));
            g.layout().BeginHorizontal();
            c.row(g.layout());
            g.layout().EndHorizontal();
            g.layout().EndArea();
        });
        const DrawEntry* e = list.findText(c.probe);
        ASSERT_NE(e, nullptr) << c.name << "\n" << list.describe();
        EXPECT_NEAR(e->rect.x, c.expect.x, 0.01f) << c.name;
        EXPECT_NEAR(e->rect.width, c.expect.width, 0.01f) << c.name;
    }
}

TEST_F(GuiLayoutRects, StyledGroupsDrawTheirBoxAndPadTheirChildren) {
    const DrawList& list = frame([](Gui& g) {
        GuiLayout& l = g.layout();
        l.BeginArea(Rect(100, 100, 400, 400));
        l.BeginVertical(g.style("box"));
        l.Label("x", {L::Width(50), L::Height(20)});
        l.Label("y", {L::Width(50), L::Height(20)});
        l.EndVertical();
        l.EndArea();
    });
    const DrawEntry* box = list.find(DrawKind::Box, "");
    const DrawEntry* x = list.find(DrawKind::Label, "x");
    const DrawEntry* y = list.find(DrawKind::Label, "y");
    ASSERT_TRUE(box && x && y) << list.describe();
    // Width is 50 + 2 * 4 = 58, height is 20 + 4 + 20 + 2 * 4 = 52. Nothing makes the group
    // stretch, so it wraps tightly around its labels.
    expectRect(box->rect, Rect(100, 100, 58, 52), "padding 4 around 20 + 4 + 20");
    expectRect(x->rect, Rect(104, 104, 50, 20));
    expectRect(y->rect, Rect(104, 128, 50, 20));
    // Compares positions in the list, since earlier entries are drawn first.
    EXPECT_LT(&*box - &list[0], &*x - &list[0]) << "the group's box is drawn behind its content";
}

TEST_F(GuiLayoutRects, TeamScoreAreaAndRightAlignedKillFeedRow) {
    const float W = 1920;
    const float feedW = W / 3.5f;
    const DrawList& list = frame([&](Gui& g) {
        GuiLayout& l = g.layout();
        l.BeginArea(Rect(W / 3 - 100, 45, 200, 30));
        // The options fix the group at 200 x 30, so it fills the area exactly whatever the labels
        // measure.
        l.BeginHorizontal(g.style("box"), {L::Width(200), L::Height(30)});
        l.Label("Team Blue:");
        l.Space(5);
        l.Label("7");
        l.EndHorizontal();
        l.EndArea();

        l.BeginArea(Rect(W - feedW, 85, feedW, 400));
        l.BeginHorizontal(g.style("box"));
        // Coming first in the row, it soaks up the spare width and pushes the labels to the right
        // edge.
        l.FlexibleSpace();
        l.Label("killer");
        l.Space(5);
        l.Label("[AWP]");
        l.Space(5);
        l.Label("victim");
        l.Space(10);
        l.EndHorizontal();
        l.EndArea();
    });
    auto boxes = list.findAll(DrawKind::Box, "");
    ASSERT_EQ(boxes.size(), 2u) << list.describe();
    // 1920 / 3 - 100 = 540.
    expectRect(boxes[0]->rect, Rect(540, 45, 200, 30), "team score group");
    // The group's left edge at 540 plus the box padding of 4.
    EXPECT_NEAR(list.find(DrawKind::Label, "Team Blue:")->rect.x, 544, 0.01f);
    EXPECT_NEAR(boxes[1]->rect.x, W - feedW, 0.01f) << "the row fills the area";
    EXPECT_NEAR(boxes[1]->rect.width, feedW, 0.01f);
    const DrawEntry* victim = list.find(DrawKind::Label, "victim");
    ASSERT_NE(victim, nullptr);
    // Counted from the right edge at 1920: 4 padding, the trailing space of 10 and the label's own
    // margin of 4 leave 1902.
    EXPECT_NEAR(victim->rect.xMax(), W - 4 - 10 - 4, 0.01f) << "padding, space, margin from the right edge";
}

TEST_F(GuiLayoutRects, LayoutScrollViewLaysOutContentAndScrolls) {
    // Within the scroll range of 436 - 200 = 236, so it must come back unchanged.
    Vector2 scroll(0, 100);
    const DrawList& list = frame([&](Gui& g) {
        GuiLayout& l = g.layout();
        l.BeginArea(Rect(0, 0, 600, 400));
        scroll = l.BeginScrollView(scroll, {L::Width(300), L::Height(200)});
        for (int i = 0; i < 10; ++i) l.Button("row " + std::to_string(i), {L::Height(40)});
        l.EndScrollView();
        l.EndArea();
    });
    const DrawEntry* view = list.find(DrawKind::ScrollView, "");
    ASSERT_NE(view, nullptr) << list.describe();
    expectRect(view->rect, Rect(0, 0, 300, 200));
    // The width is the view's 300 minus 15 for the scrollbar.
    EXPECT_EQ(view->contentSize, Vector2(285, 436)) << "10 rows of 40 with 9 gaps of 4, beside the bar";
    EXPECT_EQ(scroll, Vector2(0, 100));
    const DrawEntry* row3 = list.find(DrawKind::Button, "row 3");
    ASSERT_NE(row3, nullptr);
    // Rows are 44 apart, 40 plus a gap of 4, so row 3 starts at 132 in the content and at 32 after
    // scrolling by 100.
    expectRect(row3->rect, Rect(0, 3 * 44 - 100, 285, 40));
    expectRect(row3->clipRect, Rect(0, 0, 285, 200));
    EXPECT_EQ(list.count(DrawKind::Scrollbar), 1u);

    // A click on a scrolled row reaches it.
    bool clicked = false;
    // That is y 42 on the screen, inside row 3, which covers 32 to 72.
    input.click({50, 3 * 44 - 100 + 10});
    frame([&](Gui& g) {
        GuiLayout& l = g.layout();
        l.BeginArea(Rect(0, 0, 600, 400));
        scroll = l.BeginScrollView(scroll, {L::Width(300), L::Height(200)});
        // The button call stands before the test on i, so all ten rows are laid out in both
        // passes. With the operands swapped the other rows would vanish.
        for (int i = 0; i < 10; ++i)
            if (l.Button("row " + std::to_string(i), {L::Height(40)}) && i == 3) clicked = true;
        l.EndScrollView();
        l.EndArea();
    });
    EXPECT_TRUE(clicked);
}

TEST_F(GuiLayoutRects, FlexibleSpaceFirstSitsChatLinesAtTheBottom) {
    const float H = 1080;
    const DrawList& list = frame([&](Gui& g) {
        GuiLayout& l = g.layout();
        l.BeginArea(Rect(5, H - 350, 1920, 310));
        // Without options the view fills the whole area, as the rectangle below confirms.
        l.BeginScrollView({0, 0});
        // The content is shorter than the view, so this space takes the remaining height and
        // pushes the line to the bottom.
        l.FlexibleSpace();
        // The width option wins over the content: the box stays 10 wide although the label inside
        // needs more.
        l.BeginHorizontal(g.style("box"), {L::Width(10)});
        l.Label("Ayla:");
        l.EndHorizontal();
        l.EndScrollView();
        l.EndArea();
    });
    const DrawEntry* view = list.find(DrawKind::ScrollView, "");
    const DrawEntry* name = list.find(DrawKind::Label, "Ayla:");
    ASSERT_TRUE(view && name) << list.describe();
    expectRect(view->rect, Rect(5, H - 350, 1920, 310));
    auto boxes = list.findAll(DrawKind::Box, "");
    ASSERT_EQ(boxes.size(), 1u);
    // The area starts at H - 350 and is 310 high, so its bottom is at H - 40.
    EXPECT_NEAR(boxes[0]->rect.yMax(), H - 40, 0.01f);
    EXPECT_NEAR(boxes[0]->rect.width, 10, 0.01f);
    // Content stretched to the height of the view leaves nothing to scroll.
    EXPECT_EQ(list.count(DrawKind::Scrollbar), 0u);
}

TEST_F(GuiLayoutRects, WindowContentLaysOutInsideTheWindowPadding) {
    const DrawList& list = frame([](Gui& g) {
        g.Window(0, Rect(100, 50, 650, 250), [&](int) {
            // No BeginArea is needed here: layout calls inside a window start in the window's
            // padded content area.
            g.layout().Space(10);
            g.layout().Label("row", {L::Width(150)});
        }, "Room");
    });
    const DrawEntry* row = list.find(DrawKind::Label, "row");
    ASSERT_NE(row, nullptr) << list.describe();
    // Window x 100 plus left padding 8.
    EXPECT_NEAR(row->rect.x, 108, 0.01f);
    // Window y, top padding, the space, and the label's margin, which counts because the label is
    // not the first entry.
    EXPECT_NEAR(row->rect.y, 50 + 20 + 10 + 4, 0.01f);
    EXPECT_EQ(row->windowId, 0);
}

TEST_F(GuiLayoutRects, TitledAreaDrawsItsStyleAndPadsItsContent) {
    const DrawList& list = frame([](Gui& g) {
        g.layout().BeginArea(Rect(0, 0, 1920, 1080), "Rooms", g.style("window"));
        g.layout().Label("No rooms created...");
        g.layout().EndArea();
    });
    // An area drawn with the window style is still a Box entry; just the style name says window.
    const DrawEntry* area = list.find(DrawKind::Box, "Rooms");
    const DrawEntry* label = list.find(DrawKind::Label, "No rooms created...");
    ASSERT_TRUE(area && label) << list.describe();
    EXPECT_EQ(area->styleName, "window");
    expectRect(area->rect, Rect(0, 0, 1920, 1080));
    EXPECT_NEAR(label->rect.x, 8, 0.01f);
    // Directly at the top padding of 20, as the first entry's margin is not applied.
    EXPECT_NEAR(label->rect.y, 20, 0.01f);
    // The window style's padding of 8 comes off on both sides.
    EXPECT_NEAR(label->rect.width, 1920 - 16, 0.01f) << "labels stretch across";
}

TEST_F(GuiLayoutRects, TopLevelLayoutStartsAtTheCornerForEachComponent) {
    const DrawList& list = frame({{0, [](Gui& g) { g.layout().Label("one", {L::Width(30)}); }},
                                  {0, [](Gui& g) { g.layout().Label("two", {L::Width(30)}); }}});
    ASSERT_EQ(list.size(), 2u);
    EXPECT_NEAR(list.find(DrawKind::Label, "one")->rect.y, 0, 0.01f);
    // If the layout carried on from the previous component, this label would sit below the first
    // one.
    EXPECT_NEAR(list.find(DrawKind::Label, "two")->rect.y, 0, 0.01f);
}

TEST_F(GuiLayoutRects, GetRectPlacesAPicture) {
    const TextureRef preview{3, 470, 270};
    const DrawList& list = frame([&](Gui& g) {
        GuiLayout& l = g.layout();
        l.BeginArea(Rect(200, 150, 1900, 620));
        l.BeginHorizontal();
        l.Label("left", {L::Width(990)});
        // Reserves a place in the row without drawing anything, so the picture can be drawn into
        // it with a plain call. The final rectangle is there in Repaint, the pass that draws.
        Rect r = l.GetRect(GuiContent(preview), GuiStyle::none(), {L::Width(470), L::Height(270)});
        g.DrawTexture(r, preview);
        l.EndHorizontal();
        l.EndArea();
    });
    const DrawEntry* tex = list.findAll(DrawKind::Texture).at(0);
    // The gap of 4 comes from the label's margin, as the picture is reserved with the empty style.
    expectRect(tex->rect, Rect(200 + 990 + 4, 150, 470, 270));
}

TEST_F(GuiLayoutRects, PassesThatDifferAreSurvivedAndCounted) {
    int frameNo = 0;
    auto draw = [&](Gui& g) {
        GuiLayout& l = g.layout();
        l.BeginArea(Rect(0, 0, 500, 500));
        l.Button("a");
        // Layout has seen just "a" and "c". Repaint now adds a row and a second EndArea that has
        // no matching begin, so the recorded entries no longer fit the calls.
        if (frameNo == 0 && g.isRepaint()) {
            // The caller changed its mind between the passes: more entries and another structure.
            l.BeginHorizontal();
            l.Button("b");
            l.EndHorizontal();
            l.Label("c");
            l.EndArea();
            l.EndArea();
            return;
        }
        l.Label("c");
        l.EndArea();
    };
    const DrawList& list = frame(draw);
    EXPECT_GT(gui.layoutMismatches(), 0);
    EXPECT_FALSE(warnings.empty());
    EXPECT_NE(list.find(DrawKind::Button, "b"), nullptr) << "still drawn, with an empty rectangle";
    // The counter keeps its value between frames, so the next frame is checked against this number
    // and not against zero.
    int before = gui.layoutMismatches();
    // From here both passes take the same path, and the layout must recover without counting
    // anything new.
    frameNo = 1;
    const DrawList& calm = frame(draw);
    EXPECT_EQ(gui.layoutMismatches(), before);
    EXPECT_NE(calm.find(DrawKind::Label, "c"), nullptr);
}

TEST_F(GuiLayoutRects, WordWrappedLabelsGrowDownwards) {
    // A copy, so turning on wrapping leaves the skin's own label style alone.
    GuiStyle wrap = gui.currentSkin().label;
    wrap.wordWrap = true;
    const std::string longText = "a rather long sentence that cannot fit on one short line of the box";
    const DrawList& list = frame([&](Gui& g) {
        GuiLayout& l = g.layout();
        l.BeginArea(Rect(0, 0, 120, 500));
        // The height of wrapped text depends on its width, so the layout has to settle the width
        // of 120 before it can place the label below.
        l.Label(longText, wrap);
        l.Label("below", {L::Width(50)});
        l.EndArea();
    });
    const DrawEntry* text = list.find(DrawKind::Label, longText);
    const DrawEntry* below = list.find(DrawKind::Label, "below");
    ASSERT_TRUE(text && below);
    float oneLine = gui.CalcSize("a", wrap).y;
    // At least about two lines high; the 1 is slack. The exact number of lines depends on the
    // font.
    EXPECT_GT(text->rect.height, 2 * oneLine - 1);
    EXPECT_NEAR(text->rect.width, 120, 0.01f);
    // The next label follows the wrapped height plus one margin, which shows that the extra lines
    // were really reserved.
    EXPECT_NEAR(below->rect.y, text->rect.yMax() + 4, 0.01f);
}

}  // namespace
}  // namespace bm
