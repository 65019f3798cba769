#include <gtest/gtest.h>

#include "platform/gui/Gui.h"
#include "platform/input/Input.h"
#include "tests/fixtures/TestApp.h"

namespace bm {
namespace {

// Draws one labelled box at a given GUI depth and counts button presses.
struct Panel : Component {
    std::string label;
    int depthToSet = 0;
    int clicks = 0;
    int passes = 0;
    void OnGUI() override {
        ++passes;
        gui().depth = depthToSet;
        gui().Box(Rect{100, 100, 200, 100}, label);
        if (gui().Button(Rect{120, 120, 100, 40}, label + " button")) ++clicks;
    }
};

struct GuiPassFixture : ::testing::Test {
    test::TempDir dir;
    App app{test::testOptions(dir.path())};
};

TEST_F(GuiPassFixture, TwoPassesPerFrameAndTheDrawListOfTheRepaint) {
    auto& p = app.createObject("hud").AddComponent<Panel>();
    p.label = "HP | 100";
    app.frame(0.02f);
    EXPECT_EQ(p.passes, 2);
    const DrawEntry* box = app.gui().drawList().find(DrawKind::Box, "HP | 100");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->rect, (Rect{100, 100, 200, 100}));
}

TEST_F(GuiPassFixture, GuiDepthOrdersComponentsAndTheLowestDepthIsOnTop) {
    auto& back = app.createObject("back").AddComponent<Panel>();
    back.label = "back";
    back.depthToSet = 5;
    auto& front = app.createObject("front").AddComponent<Panel>();
    front.label = "front";
    front.depthToSet = -1;
    // The front panel is created later but draws last because of its lower depth.
    app.frame(0.02f);
    app.frame(0.02f);
    const auto& list = app.gui().drawList();
    std::ptrdiff_t backAt = -1, frontAt = -1;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i].text == "back") backAt = static_cast<std::ptrdiff_t>(i);
        if (list[i].text == "front") frontAt = static_cast<std::ptrdiff_t>(i);
    }
    EXPECT_LT(backAt, frontAt);
    // A click on the overlapping buttons reaches only the top-most one.
    app.input().click(Vector2{130, 130});
    app.frames(3, 0.02f);
    EXPECT_EQ(front.clicks, 1);
    EXPECT_EQ(back.clicks, 0);
}

}  // namespace
}  // namespace bm
