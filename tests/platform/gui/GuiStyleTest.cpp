/*
 * Checks that a skin finds its styles by name, that a GUI matrix maps points and rectangles both
 * ways, and that controls take font size and text colour from the skin set on the Gui. The first
 * three tests work on plain values, while the last draws a frame through the fixture and reads the
 * draw list it returns.
 */
#include <gtest/gtest.h>

#include "platform/gui/GuiMatrix.h"
#include "platform/gui/GuiSkin.h"
#include "tests/platform/gui/GuiFixture.h"

namespace bm {
namespace {

TEST(GuiSkin, FindsStylesByNameIgnoringCase) {
    GuiSkin skin;
    GuiStyle chat("ChatStyle");
    chat.fontSize = 20;
    // The vector stores a copy of chat, so the table below must point at the element, and a later
    // push could move it.
    skin.customStyles.push_back(chat);
    struct Case {
        const char* name;
        const GuiStyle* expect;
    };
    const Case cases[] = {{"Label", &skin.label}, {"box", &skin.box}, {"BUTTON", &skin.button},
                          {"window", &skin.window}, {"textfield", &skin.textField},
                          {"chatstyle", &skin.customStyles[0]}, {"missing", nullptr}};
    for (const Case& c : cases) EXPECT_EQ(skin.FindStyle(c.name), c.expect) << c.name;
}

TEST(GuiSkin, CopiesAreIndependent) {
    GuiSkin a;
    GuiSkin b = a;
    b.label.fontSize = 40;
    EXPECT_EQ(b.FindStyle("label")->fontSize, 40);
    EXPECT_EQ(a.FindStyle("label")->fontSize, 0);
}

TEST(GuiMatrix, MapsAndInvertsPoints) {
    GuiMatrix m = GuiMatrix::referenceCanvas(1920, 1080, 1280, 720);
    EXPECT_EQ(m.MultiplyPoint({1920, 1080}), Vector2(1280, 720));
    EXPECT_EQ(m.inverseMultiplyPoint({640, 360}), Vector2(960, 540));
    GuiMatrix t = GuiMatrix::TRS({10, 20}, {2, 3});
    // The position is scaled, then shifted: 1*2+10 = 12 and 1*3+20 = 23. The size is only scaled,
    // to 10 by 15.
    EXPECT_EQ(t.apply(Rect(1, 1, 5, 5)), Rect(12, 23, 10, 15));
    EXPECT_EQ(t.inverseMultiplyPoint(t.MultiplyPoint({7, 9})), Vector2(7, 9));
    EXPECT_TRUE(GuiMatrix::identity().isIdentity());
    EXPECT_EQ(GuiMatrix::TRS({}, {0, 0}).inverseMultiplyPoint({5, 5}), Vector2(0, 0)) << "no division by zero";
}

using GuiSkinUse = test::GuiFixture;

TEST_F(GuiSkinUse, ControlsUseTheAssignedSkinAndItsFont) {
    auto skin = std::make_shared<GuiSkin>();
    skin->box.fontSize = 30;
    skin->box.normal.textColor = Color::green();
    const DrawList& list = frame([&](Gui& g) {
        g.skin = skin;
        g.Box(Rect(0, 0, 10, 10), "skinned");
        // With no skin assigned, the same control falls back to a default style of size 13.
        g.skin.reset();
        g.Box(Rect(0, 0, 10, 10), "default");
    });
    EXPECT_EQ(list.find(DrawKind::Box, "skinned")->fontSize, 30);
    EXPECT_EQ(list.find(DrawKind::Box, "skinned")->textColor, Color::green());
    EXPECT_EQ(list.find(DrawKind::Box, "default")->fontSize, 13);
    EXPECT_EQ(&gui.style("nope"), &GuiStyle::none());
    EXPECT_FALSE(warnings.empty());
}

}  // namespace
}  // namespace bm
