#include <gtest/gtest.h>

#include "platform/gui/TextContrast.h"

namespace bm {
namespace {

TEST(TextContrast, TheRatioFollowsWcag) {
    EXPECT_NEAR(contrastRatio(Color::white(), Color::black()), 21.0f, 1e-3f);
    EXPECT_NEAR(contrastRatio(Color::black(), Color::white()), 21.0f, 1e-3f);
    EXPECT_NEAR(contrastRatio(Color(0.5f, 0.5f, 0.5f, 1), Color(0.5f, 0.5f, 0.5f, 1)), 1.0f, 1e-5f);
    // White on the orange of the game's buttons, which a player cannot read.
    EXPECT_NEAR(contrastRatio(Color::white(), Color(0.96f, 0.62f, 0.10f, 1)), 2.15f, 0.01f);
}

// Team and highlight colours on the darkest and the lightest panel the HUD's boxes give over a
// scene: dark ones are lightened until they read, readable ones are kept, and the hue stays.
TEST(TextContrast, ReadableOnDarkLightensOnlyWhatCannotBeRead) {
    const Color panel(0.19f, 0.19f, 0.19f, 1);  // luminance 0.03
    struct Case {
        Color in;
        bool kept;
    } cases[] = {{Color::red(), false},   {Color::blue(), false},  {Color(0, 0.42f, 0.5f, 1), false},
                 {Color::cyan(), true},   {Color::yellow(), true}, {Color::white(), true},
                 {Color::green(), true},  {Color::black(), false}};
    for (const Case& c : cases) {
        const Color out = readableOnDark(c.in);
        EXPECT_GE(contrastRatio(out, panel), 4.5f) << c.in.r << " " << c.in.g << " " << c.in.b;
        EXPECT_EQ(out == c.in, c.kept) << c.in.r << " " << c.in.g << " " << c.in.b;
        EXPECT_EQ(out.a, c.in.a);
        if (c.in.r > c.in.g && c.in.r > c.in.b) {
            EXPECT_GT(out.r, out.g);
            EXPECT_GT(out.r, out.b);
        }
    }
}

}  // namespace
}  // namespace bm
