/*
 * Drives buttons, a slider, an input field and a scroll list with simulated pointer, keyboard and
 * wheel input, and checks which listeners fire. Each test builds its elements under the fixture's
 * canvas and runs a frame before the first input that should reach them. Input is queued on the
 * app and takes effect when a frame runs; click() does both steps. Positions are screen pixels
 * with the canvas centre at (640, 360), so an element's reach follows from its size and offset.
 */
#include "tests/platform/ui/UiFixture.h"

namespace bm {
namespace {

using test::UiFixture;

// Below covers x 540 to 740 and Above x 640 to 740, both at y 310 to 410. A click at x 690
// therefore lies in both, and one at x 560 in the lower button alone.
TEST_F(UiFixture, ClickReachesOnlyTheTopMostButtonOnce) {
    GameObject& below = element("Below", {200, 100});
    GameObject& above = element("Above", {100, 100}, {50, 0});  // later sibling: drawn on top
    std::vector<std::string> calls;
    below.AddComponent<Button>().onClick.AddListener([&] { calls.push_back("below"); });
    auto& top = above.AddComponent<Button>();
    top.onClick.AddListener([&] { calls.push_back("above 1"); });
    top.onClick.AddListener([&] { calls.push_back("above 2"); });
    frame();
    click({690, 360});  // inside both
    // Two more frames without input would expose a click that is delivered again.
    frame();
    frame();
    EXPECT_EQ(calls, (std::vector<std::string>{"above 1", "above 2"}));
    calls.clear();
    click({560, 360});  // only the lower one is there
    EXPECT_EQ(calls, (std::vector<std::string>{"below"}));
    // A non-interactable button ignores the click and still covers what lies below it.
    calls.clear();
    top.interactable = false;
    click({690, 360});
    EXPECT_TRUE(calls.empty());
    // Once inactive, the upper button no longer covers anything, so the same point reaches the one
    // below.
    above.SetActive(false);
    click({690, 360});
    EXPECT_EQ(calls, (std::vector<std::string>{"below"}));
}

TEST_F(UiFixture, ButtonOnAHigherCanvasWinsAndListenersMayCloseTheirPanel) {
    GameObject& dialogCanvas = app.createObject("Dialog Canvas");
    dialogCanvas.AddComponent<Canvas>().sortingOrder = 10;
    GameObject& yes = app.createObject("Yes", &dialogCanvas);
    yes.AddComponent<RectTransform>().sizeDelta = {100, 40};
    int menu = 0, dialog = 0;
    // The listener switches off the canvas that holds its own button while the click is still
    // being handled. The first click must not fall through to Menu, but the second, at the same
    // point, must.
    yes.AddComponent<Button>().onClick.AddListener([&] {
        ++dialog;
        dialogCanvas.SetActive(false);
    });
    element("Menu", {300, 300}).AddComponent<Button>().onClick.AddListener([&] { ++menu; });
    frame();
    click({640, 360});
    EXPECT_EQ(dialog, 1);
    EXPECT_EQ(menu, 0);
    click({640, 360});
    EXPECT_EQ(dialog, 1);
    EXPECT_EQ(menu, 1);
}

TEST_F(UiFixture, SliderFollowsThePointerAndReportsChanges) {
    GameObject& s = element("Volume", {200, 20});
    auto& slider = s.AddComponent<Slider>();
    slider.maxValue = 10;
    slider.wholeNumbers = true;
    std::vector<float> changes;
    slider.onValueChanged.AddListener([&](float v) { changes.push_back(v); });
    frame();
    // The thumb is 10 wide, so the track runs from 545 to 735.
    click({640, 360});
    EXPECT_FLOAT_EQ(slider.value(), 5);
    // 739 lies past the end of the track but still inside the slider's 540 to 740, so the value is
    // held at the maximum.
    click({739, 360});
    EXPECT_FLOAT_EQ(slider.value(), 10);
    EXPECT_EQ(changes, (std::vector<float>{5, 10}));
    slider.interactable = false;
    // An enabled slider would drop to its minimum here, at the start of the track.
    click({545, 360});
    EXPECT_FLOAT_EQ(slider.value(), 10);
}

TEST_F(UiFixture, InputFieldTakesFocusTypesWithinItsLimitAndEndsEditing) {
    GameObject& f = element("Name", {240, 30});
    auto& field = f.AddComponent<InputField>();
    field.characterLimit = 5;
    std::vector<std::string> changes, ends;
    field.onValueChanged.AddListener([&](const std::string& t) { changes.push_back(t); });
    field.onEndEdit.AddListener([&](const std::string& t) { ends.push_back(t); });
    frame();
    // Nothing has the focus yet, so this text must be lost and not saved up for the field.
    app.input().typeText("ignored");
    frame();
    EXPECT_EQ(field.text(), "");
    click({640, 360});
    EXPECT_TRUE(field.isFocused());
    // Seven characters against a limit of five: the field keeps "Playe" and reports a single
    // change for the whole batch.
    app.input().typeText("Player7");
    frame();
    EXPECT_EQ(field.text(), "Playe");
    app.input().tap(KeyCode::Backspace);
    frame();
    EXPECT_EQ(field.text(), "Play");
    EXPECT_EQ(changes, (std::vector<std::string>{"Playe", "Play"}));
    click({100, 100});  // elsewhere: the GUI drops the focus at the end of that pass
    frame();
    EXPECT_FALSE(field.isFocused());
    EXPECT_EQ(ends, (std::vector<std::string>{"Play"}));
    // The limit holds for text set by code too; the fifth character kept is the space.
    field.setText("much too long");
    EXPECT_EQ(field.text(), "much ");
    field.ActivateInputField();
    frame();
    EXPECT_TRUE(field.isFocused());
}

TEST_F(UiFixture, ScrollContainerClipsItsContentAndScrollsWithTheWheel) {
    GameObject& view = element("List", {300, 200});
    auto& scroll = view.AddComponent<ScrollRect>();
    GameObject& content = element("Content", {300, 0}, {}, &view);
    auto* crt = content.GetComponent<RectTransform>();
    // Anchored along the parent's top edge with a top pivot, the content takes the full width and
    // grows downwards. Its height starts at 0 and comes from the grid.
    crt->setAnchors({0, 1}, {1, 1});
    crt->pivot = {0.5f, 1};
    crt->sizeDelta = {0, 0};
    auto& grid = content.AddComponent<GridLayoutGroup>();
    grid.cellSize = {280, 50};
    grid.fitContentHeight = true;
    scroll.content = Ref<RectTransform>(*crt);
    int clicked = -1;
    // The 1 x 1 size is a placeholder, as the grid gives each row its cell size. i is captured by
    // value because the loop variable is gone when a click arrives.
    for (int i = 0; i < 10; ++i)
        element("Row " + std::to_string(i), {1, 1}, {}, &content).AddComponent<Button>().onClick.AddListener([&, i] { clicked = i; });
    const DrawList& list = frame();
    auto rows = list.findAll(DrawKind::Button);
    ASSERT_EQ(rows.size(), 10u);
    for (const DrawEntry* e : rows) {
        EXPECT_TRUE(e->clipped);
        EXPECT_EQ(e->clipRect.y, 260);  // the viewport
    }
    EXPECT_EQ(rows[0]->screenRect.y, 260);
    // The wheel over the gap between the rows and the scroll bar (the GUI lets controls above a
    // scroll view take the wheel's place).
    app.input().moveMouse({772, 360});
    // The viewport spans x 490 to 790 and the 280 wide rows end at 770, so the pointer at 772 is
    // just beside them.
    app.input().pushMouseWheel({0, -2});
    frame();
    EXPECT_GT(scroll.scrollPosition.y, 0);
    const float scrolled = scroll.scrollPosition.y;
    const DrawList& after = frame();
    EXPECT_FLOAT_EQ(after.findAll(DrawKind::Button)[0]->screenRect.y, 260 - scrolled);
    // A row scrolled out of the viewport cannot be clicked where it would have been.
    click({640, 270});
    // y 270 is 10 below the viewport's top, so the point lies 10 + scrolled into the content. With
    // a scroll of 40, for example, that is 50 / 50 = 1, the second row.
    EXPECT_EQ(clicked, static_cast<int>((10 + scrolled) / 50));
}

}  // namespace
}  // namespace bm
