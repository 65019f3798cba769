/*
 * Checks that pictures survive PNG encoding, file writing and decoding, that the decoder turns
 * away unsuitable input, and that textures flip the row order. The tests feed a generated pattern
 * through the encoder and compare pixels, then hand the decoder altered copies of the same bytes.
 * A texture built from a bitmap is read from the lower left, while the bitmap itself counts rows
 * from the top.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "platform/render/Bitmap.h"
#include "platform/render/Texture.h"
#include "tests/fixtures/TestApp.h"

namespace bm {
namespace {

// Red follows x and green follows y, so swapped or shifted rows and columns change the pixels. At
// 37 x 21 the largest values are 36 * 7 = 252 and 20 * 5 = 100, which still fit a byte.
Bitmap pattern(int w, int h) {
    Bitmap b(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) b.set(x, y, Color32(static_cast<std::uint8_t>(x * 7), static_cast<std::uint8_t>(y * 5), 200, 255));
    return b;
}

TEST(BitmapTest, PngWrittenToFileDecodesToTheSamePixels) {
    test::TempDir dir;
    Bitmap b = pattern(37, 21);
    auto path = dir.path() / "shot.png";
    ASSERT_TRUE(b.writePng(path, 3));
    ASSERT_TRUE(Bitmap(2, 2).writePng(path, 3));  // replaced, not appended to
    ASSERT_TRUE(b.writePng(path, 3));
    // A finished write must leave no temporary file beside the picture.
    EXPECT_FALSE(std::filesystem::exists(path.string() + ".part"));
    auto back = Bitmap::readFile(path, 4096);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->width, 37);
    ASSERT_EQ(back->height, 21);
    EXPECT_EQ(back->pixels, b.pixels);
}

TEST(BitmapTest, DecoderRefusesWhatIsNotASmallEnoughPngOrJpeg) {
    Bitmap big = pattern(300, 20);
    std::vector<std::uint8_t> png = big.encodePng();
    std::string why;
    // The limit is inclusive and applies to the longer side: a 300 x 20 picture fails at 299 and
    // passes at 300.
    EXPECT_FALSE(Bitmap::decode(png, 299, &why));
    EXPECT_NE(why.find("exceeds"), std::string::npos) << why;
    EXPECT_TRUE(Bitmap::decode(png, 300));

    std::vector<std::uint8_t> gif = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0};
    EXPECT_FALSE(Bitmap::decode(gif, 4096, &why));
    // The PNG signature and header chunk take 33 bytes, so 40 bytes keep a valid size but end
    // inside the next chunk.
    std::vector<std::uint8_t> truncated(png.begin(), png.begin() + 40);
    EXPECT_FALSE(Bitmap::decode(truncated, 4096));
    // A header that claims 65535 x 65535 pixels is refused before anything is allocated.
    std::vector<std::uint8_t> liar = png;
    // Bytes 16 to 23 hold width and height, four bytes each with the highest first. Setting them
    // to 00 00 FF FF gives 65535 for both.
    for (int i : {16, 17, 18, 19, 20, 21, 22, 23}) liar[static_cast<std::size_t>(i)] = (i % 4 < 2) ? 0 : 0xFF;
    EXPECT_FALSE(Bitmap::decode(liar, 4096));
}

TEST(BitmapTest, TextureRegionsUseEngineCoordinatesFromTheLowerLeft) {
    Bitmap b(4, 4, Color32(0, 0, 0, 255));
    b.set(0, 3, Color32(255, 0, 0, 255));  // bottom-left pixel of the picture (row 3 from the top)
    auto t = Texture::create(b);
    EXPECT_FLOAT_EQ(t->GetPixel(0, 0).r, 1.0f);
    auto part = t->copyRegion({0, 0, 2, 2});
    ASSERT_TRUE(part);
    EXPECT_EQ(part->width(), 2);
    EXPECT_FLOAT_EQ(part->GetPixel(0, 0).r, 1.0f);
    // Starting at 3 with size 2 would reach 5 in a texture of 4, and such a region is refused
    // rather than clipped.
    EXPECT_FALSE(t->copyRegion({3, 3, 2, 2}));
    EXPECT_EQ(Texture::find(t->id()), t);
    // The id is read first because part is null after the reset. The lookup must not keep a
    // texture alive once its last owner lets go.
    std::uint32_t id = part->id();
    part.reset();
    EXPECT_EQ(Texture::find(id), nullptr);
}

}  // namespace
}  // namespace bm
