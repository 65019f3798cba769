/*
 * Checks the font code against the default font: measuring, wrapping, single glyph metrics and the
 * baked atlas, then how the Gui sizes content and copes when its font file cannot be loaded.
 * Expected values are mostly relations, such as double size giving double width, or are measured
 * from the same font first, so the tests hold few exact glyph widths. The tests that use the font
 * directly get it from one loading helper and must check the result before using it.
 */
#include "platform/gui/Font.h"

#include <gtest/gtest.h>

#include "platform/gui/Gui.h"

namespace bm {
namespace {

// ADD_FAILURE records the failure and carries on, so a null pointer is still returned; callers
// stop with ASSERT_TRUE before they dereference it.
std::shared_ptr<Font> dejaVu() {
    auto f = Font::load(Font::kDefaultPath);
    if (!f) ADD_FAILURE() << "DejaVu Sans is missing at " << Font::kDefaultPath;
    return f;
}

TEST(Font, WidthGrowsWithLengthAndSize) {
    auto f = dejaVu();
    ASSERT_TRUE(f);
    ASSERT_TRUE(f->hasOutlines());
    float shortW = f->measure("HP", 13).x;
    float longW = f->measure("HP | 100", 13).x;
    float bigW = f->measure("HP | 100", 26).x;
    EXPECT_GT(shortW, 0);
    EXPECT_GT(longW, shortW);
    EXPECT_NEAR(bigW, 2 * longW, 0.5f) << "advances scale with the size";
    EXPECT_GT(f->measure("W", 13).x, f->measure("i", 13).x) << "proportional, not fixed-width";
    EXPECT_GT(f->lineHeight(26), f->lineHeight(13));
}

TEST(Font, LinesAndWrapping) {
    auto f = dejaVu();
    ASSERT_TRUE(f);
    Vector2 two = f->measure("first\nsecond line", 13);
    EXPECT_NEAR(two.y, 2 * f->lineHeight(13), 1e-3f);
    EXPECT_NEAR(two.x, f->lineWidth("second line", 13), 1e-3f);

    struct Case {
        std::string text;
        float width;
        std::vector<std::string> lines;
    };
    // The case widths are multiples of a measured word: at 2.5 words, two words and the space
    // between them fit, while a third does not.
    float wordW = f->lineWidth("word", 13);
    const std::vector<Case> cases = {
        {"word word word", wordW * 2.5f, {"word word", "word"}},
        {"word", wordW * 10, {"word"}},
        {"", 50, {""}},
        {"a\n\nb", 500, {"a", "", "b"}},
        {"wordword", wordW, {"word", "word"}},  // too long for a line: broken between characters
        {"word   ", wordW, {"word"}},         // trailing spaces take no room
    };
    for (const Case& c : cases) EXPECT_EQ(f->wrap(c.text, 13, c.width), c.lines) << c.text;
    EXPECT_NEAR(f->wrappedHeight("word word word", 13, wordW * 2.5f), 2 * f->lineHeight(13), 1e-3f);
}

TEST(Font, GlyphMetricsAndBakedAtlas) {
    auto f = dejaVu();
    ASSERT_TRUE(f);
    GlyphMetrics a = f->glyph(U'A', 20);
    EXPECT_TRUE(a.present);
    EXPECT_GT(a.advance, 0);
    // Y grows downwards from the baseline, so the top of an A is negative.
    EXPECT_LT(a.y0, 0) << "above the baseline";
    EXPECT_GT(a.x1, a.x0);
    EXPECT_FALSE(f->glyph(0x10FFFD, 20).present);

    const FontAtlas& atlas = f->atlas(20);
    EXPECT_EQ(atlas.pixelSize, 20);
    ASSERT_GT(atlas.width, 0);
    ASSERT_EQ(atlas.pixels.size(), static_cast<std::size_t>(atlas.width * atlas.height));
    // Beyond ASCII, the plain atlas must already hold an accent, the infinity sign and a g with
    // breve; the star further down is requested through atlasWith.
    for (char32_t cp : {U'A', U'|', U'\u00B4', U'\u221E', U'\u011F'}) {
        const BakedGlyph* g = atlas.glyph(cp);
        ASSERT_NE(g, nullptr) << static_cast<unsigned>(cp);
        EXPECT_GT(g->x1, g->x0) << static_cast<unsigned>(cp);
        EXPECT_NEAR(g->xadvance, f->advance(cp, 20), 1e-3f) << "the atlas agrees with measurement";
        // The glyph's box has ink in it.
        int ink = 0;
        // x1 and y1 are exclusive, and the pixels are stored row by row with one value per pixel.
        for (int y = g->y0; y < g->y1; ++y)
            for (int x = g->x0; x < g->x1; ++x) ink += atlas.pixels[static_cast<std::size_t>(y * atlas.width + x)];
        EXPECT_GT(ink, 0) << static_cast<unsigned>(cp);
    }
    EXPECT_EQ(&f->atlas(20), &atlas) << "cached per size";
    const FontAtlas& more = f->atlasWith(20, {U'\u2605'});
    EXPECT_NE(more.glyph(U'\u2605'), nullptr);
}

TEST(Font, RejectsWhatIsNotAFont) {
    std::string error;
    EXPECT_EQ(Font::load("/nonexistent/font.ttf", &error), nullptr);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(Font::fromBytes({1, 2, 3}, "junk", &error), nullptr);
    EXPECT_EQ(Font::fromBytes(std::vector<std::uint8_t>(64, 0), "zeros", &error), nullptr);
}

TEST(Font, GuiFallsBackToApproximateMetricsWithAWarning) {
    Input input;
    Gui gui(input, "/nonexistent/font.ttf");
    EXPECT_EQ(gui.warningCount(), 1);
    EXPECT_FALSE(gui.defaultFont().hasOutlines());
    GuiStyle plain;
    plain.fontSize = 20;
    EXPECT_GT(gui.CalcSize("abcd", plain).x, gui.CalcSize("ab", plain).x);
}

TEST(Font, CalcSizeAddsPaddingAndHonoursFixedSizes) {
    Input input;
    Gui gui(input);
    GuiStyle s;
    s.fontSize = 13;
    Vector2 bare = gui.CalcSize("Deaths: 4", s);
    // The order is left, right, top, bottom: 6 + 6 adds 12 to the width and 3 + 3 adds 6 to the
    // height.
    s.padding = {6, 6, 3, 3};
    Vector2 padded = gui.CalcSize("Deaths: 4", s);
    EXPECT_NEAR(padded.x, bare.x + 12, 1e-3f);
    EXPECT_NEAR(padded.y, bare.y + 6, 1e-3f);
    s.fontSize = 26;
    EXPECT_GT(gui.CalcSize("Deaths: 4", s).x, padded.x);
    // A fixed width replaces the text width and the padding together, so the result is 115 and not
    // 127.
    s.fixedWidth = 115;
    EXPECT_EQ(gui.CalcSize("Deaths: 4", s).x, 115);
    Vector2 image = gui.CalcSize(GuiContent(TextureRef{1, 40, 30}), GuiStyle());
    EXPECT_EQ(image, Vector2(40, 30));
}

}  // namespace
}  // namespace bm
