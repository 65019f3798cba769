/*
 * Loads a TrueType font, measures and wraps UTF-8 text with it, and bakes its glyphs into a bitmap
 * atlas. Measurement rests on advance(), which caches scaled widths per size; lineWidth sums them,
 * and measure and wrap build on that. An approximate font has no file data, and hasOutlines()
 * steers each metric to fixed em ratios instead of stb_truetype. The caches are mutable and
 * unlocked, so even const calls must stay on one thread.
 */
#include "platform/gui/Font.h"

#include <algorithm>
#include <cmath>
#include <fstream>

#include <stb/stb_truetype.h>

#include "platform/input/Utf8.h"

namespace bm {

// Keeps the stb_truetype state out of the header. The info struct points into data_, so those
// bytes must stay unchanged for the font's lifetime.
struct Font::Impl {
    stbtt_fontinfo info{};
    int ascent = 0, descent = 0, lineGap = 0;  // font units
};

namespace {

// Shares of the em used when there are no outlines; the descent is negative, as in real font
// metrics.
constexpr float kApproxAdvanceEm = 0.55f;
constexpr float kApproxAscentEm = 0.93f;
constexpr float kApproxDescentEm = -0.24f;

// Gives 95 ASCII and 96 Latin-1 characters plus the 18 listed below, 209 in all. The control codes
// from 127 to 159 are left out.
std::vector<char32_t> bakedCodePoints() {
    std::vector<char32_t> cps;
    for (char32_t c = 32; c < 127; ++c) cps.push_back(c);
    for (char32_t c = 160; c < 256; ++c) cps.push_back(c);
    // Symbols and letters the game's texts use beyond Latin-1 (Turkish names, the knife's infinity).
    for (char32_t c : {0x011Eu, 0x011Fu, 0x0130u, 0x0131u, 0x015Eu, 0x015Fu, 0x2019u, 0x201Cu, 0x201Du, 0x2022u,
                       0x2026u, 0x20ACu, 0x2190u, 0x2191u, 0x2192u, 0x2193u, 0x221Eu, 0xFFFDu})
        cps.push_back(c);
    return cps;
}

}  // namespace

const BakedGlyph* FontAtlas::glyph(char32_t cp) const {
    auto it = glyphs.find(cp);
    return it == glyphs.end() ? nullptr : &it->second;
}

Font::Font() = default;
// Defined here because destroying the unique_ptr needs the complete Impl type.
Font::~Font() = default;

std::shared_ptr<Font> Font::load(const std::string& path, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error) *error = "cannot open font file " + path;
        return nullptr;
    }
    in.seekg(0, std::ios::end);
    // A failed tellg gives -1, which the size check below turns into an error.
    std::streamoff size = in.tellg();
    in.seekg(0, std::ios::beg);
    // Fonts are a few megabytes at most; anything far larger is not one.
    if (size <= 0 || size > (64 << 20)) {
        if (error) *error = "font file has an unreasonable size: " + path;
        return nullptr;
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    if (!in.read(reinterpret_cast<char*>(bytes.data()), size)) {
        if (error) *error = "cannot read font file " + path;
        return nullptr;
    }
    return fromBytes(std::move(bytes), path, error);
}

// Takes over the bytes and returns null if they cannot be parsed. Fewer than 12 bytes are refused
// before stb_truetype reads the header, so a font returned from here has outlines.
std::shared_ptr<Font> Font::fromBytes(std::vector<std::uint8_t> bytes, std::string name, std::string* error) {
    std::shared_ptr<Font> font(new Font());
    font->name_ = std::move(name);
    font->data_ = std::move(bytes);
    font->impl_ = std::make_unique<Impl>();
    // stb_truetype trusts the tables it reads, so reject what is obviously not a font first.
    int offset = font->data_.size() >= 12 ? stbtt_GetFontOffsetForIndex(font->data_.data(), 0) : -1;
    if (offset < 0 || !stbtt_InitFont(&font->impl_->info, font->data_.data(), offset)) {
        if (error) *error = "not a TrueType font: " + font->name_;
        return nullptr;
    }
    stbtt_GetFontVMetrics(&font->impl_->info, &font->impl_->ascent, &font->impl_->descent, &font->impl_->lineGap);
    return font;
}

std::shared_ptr<Font> Font::approximate() {
    std::shared_ptr<Font> font(new Font());
    font->name_ = "approximate";
    return font;
}

// Gives the factor from font units to pixels, with px as the height of the em square rather than
// of ascent plus descent.
float Font::scale(int px) const {
    if (!hasOutlines()) return static_cast<float>(px);
    return stbtt_ScaleForMappingEmToPixels(&impl_->info, static_cast<float>(px));
}

float Font::ascent(int px) const {
    if (!hasOutlines()) return kApproxAscentEm * static_cast<float>(px);
    return static_cast<float>(impl_->ascent) * scale(px);
}

float Font::descent(int px) const {
    if (!hasOutlines()) return kApproxDescentEm * static_cast<float>(px);
    return static_cast<float>(impl_->descent) * scale(px);
}

// The descent is negative, so subtracting it adds height: without outlines a line is 0.93 + 0.24 =
// 1.17 em, or 23.4 pixels at size 20.
float Font::lineHeight(int px) const {
    if (!hasOutlines()) return (kApproxAscentEm - kApproxDescentEm) * static_cast<float>(px);
    return static_cast<float>(impl_->ascent - impl_->descent + impl_->lineGap) * scale(px);
}

// Without outlines each code point counts as present, so callers see no missing glyphs.
bool Font::hasGlyph(char32_t cp) const {
    if (!hasOutlines()) return true;
    return stbtt_FindGlyphIndex(&impl_->info, static_cast<int>(cp)) != 0;
}

// Returns an unrounded width. Code points below 256 use a flat array per size, while the rest go
// through a map keyed by size and code point.
float Font::advance(char32_t cp, int px) const {
    if (px <= 0) return 0.0f;
    if (!hasOutlines()) return kApproxAdvanceEm * static_cast<float>(px);
    if (cp < 256) {
        auto [it, fresh] = latinAdvance_.try_emplace(px);
        // Real advances are never negative, so -1 marks a slot not yet measured, and a true zero
        // width is still cached.
        if (fresh) it->second.fill(-1.0f);
        float& slot = it->second[cp];
        if (slot < 0.0f) {
            int adv = 0, lsb = 0;
            stbtt_GetCodepointHMetrics(&impl_->info, static_cast<int>(cp), &adv, &lsb);
            slot = static_cast<float>(adv) * scale(px);
        }
        return slot;
    }
    auto key = std::make_pair(px, cp);
    auto it = otherAdvance_.find(key);
    if (it != otherAdvance_.end()) return it->second;
    int adv = 0, lsb = 0;
    stbtt_GetCodepointHMetrics(&impl_->info, static_cast<int>(cp), &adv, &lsb);
    float v = static_cast<float>(adv) * scale(px);
    otherAdvance_.emplace(key, v);
    return v;
}

GlyphMetrics Font::glyph(char32_t cp, int px) const {
    GlyphMetrics g;
    g.present = hasGlyph(cp);
    g.advance = advance(cp, px);
    if (!hasOutlines()) {
        // Makes a box from the pen up to the ascent: at size 20 it is 11 wide and y0 is -19, from
        // 18.6 rounded up.
        g.x1 = static_cast<int>(std::ceil(g.advance));
        g.y0 = -static_cast<int>(std::ceil(ascent(px)));
        return g;
    }
    float s = scale(px);
    int adv = 0, lsb = 0;
    stbtt_GetCodepointHMetrics(&impl_->info, static_cast<int>(cp), &adv, &lsb);
    g.leftSideBearing = static_cast<float>(lsb) * s;
    stbtt_GetCodepointBitmapBox(&impl_->info, static_cast<int>(cp), s, s, &g.x0, &g.y0, &g.x1, &g.y1);
    return g;
}

float Font::lineWidth(std::string_view text, int px) const {
    float w = 0.0f;
    for (std::size_t i = 0; i < text.size();) {
        // decode moves i past the character it reads, which is what advances this loop.
        char32_t cp = utf8::decode(text, i);
        if (cp == U'\n') break;
        w += advance(cp, px);
    }
    return w;
}

// Counts one line more than there are newlines, so empty text is one line high and a trailing
// newline adds an empty line.
Vector2 Font::measure(std::string_view text, int px) const {
    float widest = 0.0f;
    int lines = 1;
    std::size_t start = 0;
    for (;;) {
        std::size_t nl = text.find('\n', start);
        std::string_view line = text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
        widest = std::max(widest, lineWidth(line, px));
        if (nl == std::string_view::npos) break;
        ++lines;
        start = nl + 1;
    }
    return {widest, lineHeight(px) * static_cast<float>(lines)};
}

// Wraps each newline-separated paragraph greedily. With 11-pixel characters and maxWidth 50, "aaa
// bb" would need 66 pixels, so it becomes "aaa" and "bb". An empty paragraph still yields one
// empty line.
std::vector<std::string> Font::wrap(std::string_view text, int px, float maxWidth) const {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (;;) {
        std::size_t nl = text.find('\n', start);
        std::string_view para = text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
        std::string line;
        float lineW = 0.0f;
        bool firstLine = true;
        // Clearing firstLine makes later lines drop the spaces before their first word, while a
        // paragraph's own indentation stays.
        auto breakLine = [&] {
            lines.push_back(line);
            line.clear();
            lineW = 0.0f;
            firstLine = false;
        };
        std::size_t i = 0;
        while (i < para.size()) {
            std::size_t sepStart = i;
            while (i < para.size() && para[i] == ' ') ++i;
            std::size_t wordStart = i;
            while (i < para.size() && para[i] != ' ') ++i;
            std::string_view word = para.substr(wordStart, i - wordStart);
            if (word.empty()) break;  // trailing spaces take no room
            // Spaces are kept between words on a line and at the start of a paragraph only.
            std::string_view piece = (line.empty() && !firstLine) ? word : para.substr(sepStart, i - sepStart);
            float pieceW = lineWidth(piece, px);
            // The piece includes its leading spaces, so they count towards the fit; after a break
            // only the bare word is carried over and measured again.
            if (!line.empty() && lineW + pieceW > maxWidth) {
                breakLine();
                piece = word;
                pieceW = lineWidth(word, px);
            }
            if (line.empty() && pieceW > maxWidth) {
                // A word wider than a line is broken between characters.
                for (std::size_t j = 0; j < piece.size();) {
                    std::size_t cs = j;
                    float cw = advance(utf8::decode(piece, j), px);
                    // Breaks only when the line has content, so a character wider than maxWidth
                    // still gets placed. With 11-pixel characters and maxWidth 50, "abcdefg"
                    // splits into "abcd" and "efg".
                    if (!line.empty() && lineW + cw > maxWidth) breakLine();
                    line.append(piece.substr(cs, j - cs));
                    lineW += cw;
                }
                // The tail of the broken word stays in line, so the next word can follow it.
                continue;
            }
            line.append(piece);
            lineW += pieceW;
        }
        lines.push_back(line);
        if (nl == std::string_view::npos) break;
        start = nl + 1;
    }
    return lines;
}

float Font::wrappedHeight(std::string_view text, int px, float maxWidth) const {
    return lineHeight(px) * static_cast<float>(wrap(text, px, maxWidth).size());
}

const FontAtlas& Font::atlas(int px) const { return atlasWith(px, {}); }

// Records unseen code points for this and later bakes, then returns the cached atlas of this size
// or bakes a new one. Adding a code point forces a new bake even if this size is cached.
const FontAtlas& Font::atlasWith(int px, const std::vector<char32_t>& extra) const {
    bool added = false;
    for (char32_t cp : extra) {
        if (std::find(extraCodePoints_.begin(), extraCodePoints_.end(), cp) == extraCodePoints_.end()) {
            extraCodePoints_.push_back(cp);
            added = true;
        }
    }
    auto it = atlases_.find(px);
    if (it != atlases_.end() && !added) return *it->second;

    auto atlas = std::make_unique<FontAtlas>();
    atlas->pixelSize = px;
    atlas->ascent = ascent(px);
    atlas->descent = descent(px);
    atlas->lineHeight = lineHeight(px);
    if (hasOutlines() && px > 0) {
        std::vector<char32_t> cps = bakedCodePoints();
        for (char32_t cp : extraCodePoints_)
            if (std::find(cps.begin(), cps.end(), cp) == cps.end()) cps.push_back(cp);
        std::vector<int> ints(cps.begin(), cps.end());
        std::vector<stbtt_packedchar> packed(cps.size());
        // Tries square bitmaps from 128 up to 8192 pixels, doubling until all glyphs fit. Each try
        // starts with a fresh zeroed buffer, since a failed pack may have drawn into the old one.
        for (int side = 128; side <= 8192; side *= 2) {
            std::vector<std::uint8_t> pixels(static_cast<std::size_t>(side) * side, 0);
            stbtt_pack_context ctx;
            // One pixel of padding keeps neighbouring glyphs apart when the texture is sampled.
            if (!stbtt_PackBegin(&ctx, pixels.data(), side, side, 0, 1, nullptr)) break;
            stbtt_pack_range range{};
            // STBTT_POINT_SIZE selects em-based scaling, matching scale(); a plain size would map
            // ascent to descent and make baked advances differ from measured ones.
            range.font_size = STBTT_POINT_SIZE(static_cast<float>(px));
            range.array_of_unicode_codepoints = ints.data();
            range.num_chars = static_cast<int>(ints.size());
            range.chardata_for_range = packed.data();
            int ok = stbtt_PackFontRanges(&ctx, data_.data(), 0, &range, 1);
            stbtt_PackEnd(&ctx);
            if (ok) {
                atlas->width = side;
                atlas->height = side;
                atlas->pixels = std::move(pixels);
                // packed follows the order of cps, so index k ties each box to its code point.
                for (std::size_t k = 0; k < cps.size(); ++k) {
                    const stbtt_packedchar& p = packed[k];
                    atlas->glyphs[cps[k]] = BakedGlyph{p.x0, p.y0, p.x1, p.y1, p.xoff, p.yoff, p.xoff2, p.yoff2, p.xadvance};
                }
                break;
            }
        }
    }
    // Taken before the move empties the local pointer; the atlas itself stays at the same heap
    // address. Storing it destroys an earlier atlas of this size. If packing did not succeed, the
    // stored atlas has zero width and no glyphs, so lookups return null.
    const FontAtlas& ref = *atlas;
    atlases_[px] = std::move(atlas);
    return ref;
}

}  // namespace bm
