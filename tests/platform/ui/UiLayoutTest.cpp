/*
 * Checks where elements end up and what gets drawn for them, without any input. The first test
 * calls the placement arithmetic directly on a bare RectTransform; the others build elements under
 * the fixture's canvas, run a frame and compare the draw list, or ask the canvas for rectangles.
 * Anchors, pivots and positions count upwards from the bottom left, while the resulting rectangles
 * count downwards from the top left, so a positive y offset gives a smaller y.
 */
#include "tests/platform/ui/UiFixture.h"

namespace bm {
namespace {

using test::UiFixture;

TEST(RectTransformTest, PlacementFollowsAnchorsPivotAndSizeDelta) {
    const Rect parent{100, 50, 400, 200};  // GUI rectangle, y down
    // Worked example for "moved up and right": the parent's centre is (300, 150), the offset (10,
    // 20) moves the pivot to (310, 130), and half of 160 x 30 back from there gives (230, 115).
    // With stretched anchors sizeDelta is added to the parent's size, so -20 and -40 turn 400 x
    // 200 into 380 x 160.
    struct Case {
        const char* what;
        Vector2 anchorMin, anchorMax, pivot, position, sizeDelta;
        Rect expected;
    } cases[] = {
        {"centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {160, 30}, {220, 135, 160, 30}},
        {"moved up and right", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {10, 20}, {160, 30}, {230, 115, 160, 30}},
        {"stretched", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}, {100, 50, 400, 200}},
        {"stretched with margins", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -40}, {110, 70, 380, 160}},
        {"top-left corner", {0, 1}, {0, 1}, {0, 1}, {5, -5}, {50, 20}, {105, 55, 50, 20}},
        {"bottom-right corner", {1, 0}, {1, 0}, {1, 0}, {0, 0}, {50, 20}, {450, 230, 50, 20}},
        {"bottom strip", {0, 0}, {1, 0}, {0.5f, 0}, {0, 10}, {0, 30}, {100, 210, 400, 30}},
    };
    for (const Case& c : cases) {
        RectTransform rt;
        rt.anchorMin = c.anchorMin;
        rt.anchorMax = c.anchorMax;
        rt.pivot = c.pivot;
        rt.anchoredPosition = c.position;
        rt.sizeDelta = c.sizeDelta;
        // Needs neither an app nor a canvas: the result depends on the fields set above and the
        // parent rectangle.
        Rect r = rt.placeIn(parent);
        EXPECT_EQ(r, c.expected) << c.what << ": " << r;
    }
}

TEST_F(UiFixture, ElementsDrawInHierarchyOrderWithTheirLooks) {
    GameObject& panel = element("Panel", {400, 300});
    panel.AddComponent<Image>(Color(0, 0, 0, 0.5f));
    GameObject& title = element("Title", {300, 40}, {0, 100}, &panel);
    // The bold and colour tags must vanish from the drawn text, while "<3" is no tag and has to
    // stay.
    auto& text = title.AddComponent<Text>("<b>Hello</b>, <color=red>Player</color> <3");
    text.fontSize = 20;
    GameObject& play = element("Play", {120, 40}, {0, -50}, &panel);
    play.AddComponent<Button>();
    GameObject& hidden = element("Hidden", {10, 10}, {}, &panel);
    hidden.AddComponent<Text>("never");
    hidden.SetActive(false);

    const DrawList& list = frame();
    // Parent first, then its children in the order they were created; the inactive one adds no
    // entry. The assertion also guards the indexing below.
    ASSERT_EQ(list.size(), 3u) << list.describe();
    EXPECT_EQ(list[0].kind, DrawKind::Box);
    EXPECT_EQ(list[0].styleName, "solid");
    EXPECT_FLOAT_EQ(list[0].backgroundTint.a, 0.5f);
    EXPECT_EQ(list[0].screenRect, Rect(440, 210, 400, 300));
    EXPECT_EQ(list[1].kind, DrawKind::Label);
    EXPECT_EQ(list[1].text, "Hello, Player <3");
    EXPECT_EQ(list[1].fontSize, 20);
    // The title's centre is 100 above the screen's, at y 260, so its 40 high box starts at 240.
    EXPECT_EQ(list[1].screenRect, Rect(490, 240, 300, 40));
    EXPECT_EQ(list[2].kind, DrawKind::Button);
    EXPECT_EQ(list[2].controlName, "Play");
    EXPECT_EQ(list[2].screenRect, Rect(580, 390, 120, 40));
}

TEST_F(UiFixture, ScaleWithScreenSizeMapsTheReferenceCanvasOntoTheScreen) {
    canvas->scaleMode = CanvasScaleMode::ScaleWithScreenSize;
    canvas->referenceResolution = {1920, 1080};
    GameObject& corner = element("Corner", {192, 108});
    auto* rt = corner.GetComponent<RectTransform>();
    rt->setAnchors({1, 1}, {1, 1});
    rt->pivot = {1, 1};
    // 1280 / 1920 and 720 / 1080 are both 2/3, so width and height agree on the scale.
    EXPECT_NEAR(canvas->scale(), 2.0f / 3.0f, 1e-5f);
    // rectOf answers in canvas units, before scaling; screenRectOf applies the 2/3, turning x 1728
    // into 1152 and width 192 into 128.
    EXPECT_EQ(canvas->rectOf(corner), Rect(1920 - 192, 0, 192, 108));
    Rect screen = canvas->screenRectOf(corner);
    EXPECT_NEAR(screen.x, 1152, 0.01f);
    EXPECT_NEAR(screen.width, 128, 0.01f);
}

TEST_F(UiFixture, FilledImageShowsOnlyItsFillAmount) {
    GameObject& bar = element("Health", {200, 20});
    auto& img = bar.AddComponent<Image>(Color::green());
    img.type = ImageType::Filled;
    img.fillAmount = 0.25f;
    const DrawList& list = frame();
    ASSERT_EQ(list.size(), 1u);
    // A quarter of the 200 width, kept at the left edge.
    EXPECT_EQ(list[0].screenRect, Rect(540, 350, 50, 20));
    img.fillMethod = FillMethod::Vertical;
    img.fillAmount = 0.5f;
    const DrawList& again = frame();
    // Vertical filling starts at the bottom: half of the 20 height leaves the lower 10, from y 360
    // to 370.
    EXPECT_EQ(again[0].screenRect, Rect(540, 360, 200, 10));
    img.setEnabled(false);
    EXPECT_TRUE(frame().empty());
}

TEST_F(UiFixture, GridPlacesChildrenInRowsAndFitsItsHeight) {
    GameObject& grid = element("Grid", {330, 0});
    // Pinned by its top-left corner to that of the canvas, so the cell positions below can be read
    // as offsets within the grid.
    grid.GetComponent<RectTransform>()->setAnchors({0, 1}, {0, 1});
    grid.GetComponent<RectTransform>()->pivot = {0, 1};
    auto& g = grid.AddComponent<GridLayoutGroup>();
    g.cellSize = {100, 50};
    g.spacing = {10, 5};
    g.padding = {5, 5, 5, 5};
    g.fitContentHeight = true;
    for (int i = 0; i < 7; ++i) element("Cell " + std::to_string(i), {1, 1}, {}, &grid).AddComponent<Button>();
    EXPECT_EQ(g.columns(330), 3);  // 5 + 100 + 10 + 100 + 10 + 100 + 5 = 330
    // One unit short of three columns, and a cell is never squeezed to fit.
    EXPECT_EQ(g.columns(329), 2);
    const DrawList& list = frame();
    ASSERT_EQ(list.size(), 7u);
    EXPECT_EQ(list[0].screenRect, Rect(5, 5, 100, 50));
    // Third column: 5 + 2 * (100 + 10) = 225. The next cell wraps to the second row at 5 + 50 + 5
    // = 60.
    EXPECT_EQ(list[2].screenRect, Rect(225, 5, 100, 50));
    EXPECT_EQ(list[3].screenRect, Rect(5, 60, 100, 50));
    EXPECT_EQ(list[6].screenRect, Rect(5, 115, 100, 50));
    // Seven cells in three columns need three rows, so the height is 175 although the last row
    // holds a single cell.
    EXPECT_FLOAT_EQ(canvas->rectOf(grid).height, 5 + 3 * 50 + 2 * 5 + 5);
}

}  // namespace
}  // namespace bm
