#pragma once
// A TrueType font (stb_truetype) measured at pixel sizes. A size is pixels per em, as engine font
// sizes are. Measurement and the baked atlas use the same unkerned advances, so text the renderer draws
// from the atlas is exactly as wide as CalcSize said. Caches grow per size; a Font belongs to one App's
// main thread.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/math/Vector2.h"

namespace bm {

// Metrics of one glyph at one size: advance, and its bitmap box relative to the pen on the baseline
// (y down, so y0 is negative above the baseline).
struct GlyphMetrics {
    bool present = false;  // the font has a glyph for the code point
    float advance = 0.0f;
    float leftSideBearing = 0.0f;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// One glyph in a baked atlas: its pixel box in the bitmap and where to put it relative to the pen.
struct BakedGlyph {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;       // atlas pixels
    float xoff = 0, yoff = 0, xoff2 = 0, yoff2 = 0;  // quad corners relative to the pen (y down)
    float xadvance = 0;
};

// An 8-bit coverage bitmap of the glyphs of one size; the renderer only uploads it.
struct FontAtlas {
    int pixelSize = 0;
    int width = 0;
    int height = 0;
    float ascent = 0.0f;   // above the baseline, positive
    float descent = 0.0f;  // below the baseline, negative
    float lineHeight = 0.0f;
    std::vector<std::uint8_t> pixels;  // width * height, row 0 at the top
    std::unordered_map<char32_t, BakedGlyph> glyphs;

    const BakedGlyph* glyph(char32_t codePoint) const;
};

class Font {
public:
    static constexpr const char* kDefaultPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    static constexpr const char* kDefaultBoldPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

    // Null (with the reason in *error) when the file is missing or not a font.
    static std::shared_ptr<Font> load(const std::string& path, std::string* error = nullptr);
    static std::shared_ptr<Font> fromBytes(std::vector<std::uint8_t> bytes, std::string name, std::string* error = nullptr);
    // A font without outlines whose every glyph is 0.55 em wide, for when no font file can be read:
    // layout keeps working and text still grows with its length.
    static std::shared_ptr<Font> approximate();

    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;
    ~Font();

    const std::string& name() const { return name_; }
    bool hasOutlines() const { return !data_.empty(); }

    float ascent(int pixelSize) const;
    float descent(int pixelSize) const;  // negative
    float lineHeight(int pixelSize) const;
    float advance(char32_t codePoint, int pixelSize) const;
    bool hasGlyph(char32_t codePoint) const;
    GlyphMetrics glyph(char32_t codePoint, int pixelSize) const;

    // Width of one line (a '\n' ends the measured part).
    float lineWidth(std::string_view text, int pixelSize) const;
    // Size of the text's lines ('\n' separated): the widest line by lineHeight times the line count.
    Vector2 measure(std::string_view text, int pixelSize) const;
    // The lines after word wrapping at maxWidth; words longer than a line are broken between characters.
    std::vector<std::string> wrap(std::string_view text, int pixelSize, float maxWidth) const;
    float wrappedHeight(std::string_view text, int pixelSize, float maxWidth) const;

    // The glyphs of Latin-1 and the extra symbols the game prints (infinity, arrows, acute accent, ...)
    // baked at one size; built on first use and kept.
    const FontAtlas& atlas(int pixelSize) const;
    // Bakes a new atlas with the given code points added (added ones persist for later bakes). When it
    // adds code points, references to an earlier atlas of that size become invalid.
    const FontAtlas& atlasWith(int pixelSize, const std::vector<char32_t>& extraCodePoints) const;

private:
    struct Impl;
    Font();
    float scale(int pixelSize) const;

    std::string name_;
    std::vector<std::uint8_t> data_;
    std::unique_ptr<Impl> impl_;
    mutable std::map<int, std::array<float, 256>> latinAdvance_;
    mutable std::map<std::pair<int, char32_t>, float> otherAdvance_;
    mutable std::map<int, std::unique_ptr<FontAtlas>> atlases_;
    mutable std::vector<char32_t> extraCodePoints_;
};

}  // namespace bm
