/*
 * Draws a list of GUI entries with OpenGL as textured, tinted quads. draw() sets the GL state,
 * then turns each entry into background, image and text calls that all end in quad(). quad()
 * gathers vertices while texture and clip stay the same, and flush() sends them as one draw call
 * when either changes and at the end of the list. Depth testing is off, so list order decides what
 * lies on top. init() must succeed before draw() is called, with the GL context current.
 */
#include "platform/render/DrawListRenderer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cctype>
#include <cmath>

#include "platform/gui/Font.h"
#include "platform/input/Utf8.h"
#include "platform/render/GlResources.h"

namespace bm {
namespace {

// Maps pixels with y growing downwards to clip space: on an 800 x 600 screen, (0, 0) becomes (-1,
// 1) and (800, 600) becomes (1, -1).
const char* kVs = R"(#version 330 core
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
void main() {
    gl_Position = vec4(aPos.x / uScreen.x * 2.0 - 1.0, 1.0 - aPos.y / uScreen.y * 2.0, 0.0, 1.0);
    vUv = aUv;
    vColor = aColor;
}
)";

// The texture is multiplied by the vertex colour, so flat rectangles can use the same program with
// a white texture.
const char* kFs = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTex;
out vec4 fragColor;
void main() { fragColor = texture(uTex, vUv) * vColor; }
)";

// Compares without regard to case. The casts matter because std::tolower is undefined for negative
// char values.
bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

// Rectangles that do not overlap give a width or height of 0, which quad() takes as nothing to
// draw.
Rect intersect(Rect a, Rect b) {
    float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    float x1 = std::min(a.xMax(), b.xMax()), y1 = std::min(a.yMax(), b.yMax());
    return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

Color withAlpha(Color c, float scale) { return {c.r, c.g, c.b, c.a * scale}; }
Color mul(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

// The built-in look of the default skin's controls, which have no background textures, and of
// "solid" boxes, which are flat rectangles of their background tint.
bool defaultLook(const DrawEntry& e, Color& out) {
    const std::string& s = e.styleName;
    // Only buttons use the lift: their red value 0.30 becomes 0.38 under the pointer and 0.22
    // while pressed.
    float lift = e.state == StyleState::Hover ? 0.08f : e.state == StyleState::Active ? -0.08f : 0.0f;
    if (sameName(s, "solid")) out = Color::white();  // UI images without a sprite: the tint is the colour
    else if (sameName(s, "box")) out = {0.03f, 0.04f, 0.06f, 0.85f};  // dark enough for text over a bright scene
    else if (sameName(s, "button")) out = {0.30f + lift, 0.30f + lift, 0.32f + lift, 0.88f};
    else if (sameName(s, "textfield")) out = {0.06f, 0.06f, 0.07f, 0.88f};
    else if (sameName(s, "window")) out = {0.12f, 0.12f, 0.13f, 0.90f};
    else if (sameName(s, "horizontalslider")) out = {0.15f, 0.15f, 0.16f, 0.90f};
    else if (sameName(s, "horizontalscrollbar") || sameName(s, "verticalscrollbar")) out = {0.10f, 0.10f, 0.10f, 0.60f};
    else return false;
    return true;
}

}  // namespace

DrawListRenderer::DrawListRenderer(GlResources& resources) : res_(resources) {}

// The names are still 0 if init() was not run or its shader failed to build. Deleting needs the GL
// context to be current.
DrawListRenderer::~DrawListRenderer() {
    if (vbo_) glDeleteBuffers(1, &vbo_);
    if (vao_) glDeleteVertexArrays(1, &vao_);
}

bool DrawListRenderer::init(std::string* error) {
    if (!program_.build(kVs, kFs, error)) return false;
    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    glBindVertexArray(vao_);
    // glVertexAttribPointer records the buffer bound at that moment, so vbo_ has to be bound
    // before the three calls below.
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glEnableVertexAttribArray(0);
    // Position, texture coordinates and colour start at floats 0, 2 and 4 of a Vertex; a change to
    // its layout must be matched here.
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(2 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(4 * sizeof(float)));
    glBindVertexArray(0);
    return true;
}

// Draws the gathered vertices with the batch's texture and clip. It relies on the vertex array,
// buffer and program that draw() has bound, and does nothing when no vertices are waiting.
void DrawListRenderer::flush() {
    if (vertices_.empty()) return;
    if (batchClip_.on) {
        Rect c = batchClip_.rect;
        glEnable(GL_SCISSOR_TEST);
        // Edges are rounded outwards so that partly covered pixels stay visible: 10.4 to 20.2
        // becomes 10 to 21.
        int x = static_cast<int>(std::floor(c.x)), y = static_cast<int>(std::floor(c.y));
        int x1 = static_cast<int>(std::ceil(c.xMax())), y1 = static_cast<int>(std::ceil(c.yMax()));
        // The scissor's origin is at the bottom-left, so y is flipped: at height 600, a clip from
        // 100 to 150 starts at 600 - 150 = 450 and is 50 high.
        glScissor(x, height_ - y1, std::max(0, x1 - x), std::max(0, y1 - y));
    } else {
        glDisable(GL_SCISSOR_TEST);
    }
    glBindTexture(GL_TEXTURE_2D, batchTexture_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices_.size() * sizeof(Vertex)), vertices_.data(), GL_STREAM_DRAW);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vertices_.size()));
    ++drawCalls_;
    vertices_.clear();
}

// Adds one rectangle to the batch. Empty, fully transparent or textureless quads and empty clips
// are dropped first, so they cannot break a batch.
void DrawListRenderer::quad(unsigned texture, const Clip& clip, Rect r, Rect uv, Color c) {
    if (r.width <= 0 || r.height <= 0 || c.a <= 0.0f || !texture) return;
    if (clip.on && (clip.rect.width <= 0 || clip.rect.height <= 0)) return;
    // Two clips that are both off count as equal whatever their rectangles hold.
    bool sameClip = clip.on == batchClip_.on && (!clip.on || clip.rect == batchClip_.rect);
    if (texture != batchTexture_ || !sameClip) {
        // The waiting vertices belong to the old texture and clip, so they must be drawn before
        // either is replaced.
        flush();
        batchTexture_ = texture;
        batchClip_ = clip;
    }
    Vertex a{r.x, r.y, uv.x, uv.y, c.r, c.g, c.b, c.a};
    Vertex b{r.xMax(), r.y, uv.xMax(), uv.y, c.r, c.g, c.b, c.a};
    Vertex d{r.x, r.yMax(), uv.x, uv.yMax(), c.r, c.g, c.b, c.a};
    Vertex e{r.xMax(), r.yMax(), uv.xMax(), uv.yMax(), c.r, c.g, c.b, c.a};
    // Two triangles that share the diagonal from top-left to bottom-right. Their winding is of no
    // matter because draw() turns culling off.
    vertices_.insert(vertices_.end(), {a, b, e, a, e, d});
}

// Uses the entry's background texture if it has one, else the built-in look for its style name. A
// style with neither draws nothing.
void DrawListRenderer::background(const DrawEntry& e, const Clip& clip, Rect r, float alphaScale) {
    Color tint = withAlpha(e.backgroundTint, alphaScale);
    if (e.background.valid()) {
        unsigned tex = res_.texture(e.background.id);
        // A valid background whose texture cannot be had leaves the area bare; it does not fall
        // back to the built-in look.
        if (!tex) return;
        const RectOffset& b = e.border;
        // At least 1, as the border is divided by these sizes to get texture coordinates.
        const float tw = static_cast<float>(std::max(1, e.background.width));
        const float th = static_cast<float>(std::max(1, e.background.height));
        if (b.horizontal() == 0 && b.vertical() == 0) {
            quad(tex, clip, r, {0, 0, 1, 1}, tint);
            return;
        }
        // Nine slices: the border keeps its pixel size, the middle stretches.
        float xs[4] = {r.x, r.x + static_cast<float>(b.left), r.xMax() - static_cast<float>(b.right), r.xMax()};
        float ys[4] = {r.y, r.y + static_cast<float>(b.top), r.yMax() - static_cast<float>(b.bottom), r.yMax()};
        float us[4] = {0, b.left / tw, 1 - b.right / tw, 1};
        // For a 32 pixel high texture with borders of 8 on a rectangle from 0 to 100, ys is 0, 8,
        // 92, 100 and vs is 0, 0.25, 0.75, 1. A border of 0 makes a slice without size, which
        // quad() drops.
        float vs[4] = {0, b.top / th, 1 - b.bottom / th, 1};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                quad(tex, clip, Rect::MinMaxRect(xs[i], ys[j], xs[i + 1], ys[j + 1]),
                     Rect::MinMaxRect(us[i], vs[j], us[i + 1], vs[j + 1]), tint);
        return;
    }
    Color look;
    if (defaultLook(e, look)) {
        if (e.kind == DrawKind::Slider) {
            // A thin track through the middle of the control.
            float h = std::max(2.0f, r.height * 0.3f);
            // Centres the track: a control 20 high gets a track 6 high, 7 below its top.
            r = {r.x, r.y + (r.height - h) * 0.5f, r.width, h};
        }
        quad(res_.whiteTexture(), clip, r, {0, 0, 1, 1}, mul(look, tint));
    }
}

namespace {
// The area inside an entry's padding, in screen pixels.
Rect innerArea(const DrawEntry& e) {
    // Padding is in GUI units, so it is scaled by screenRect over rect: a 100 wide entry shown 200
    // pixels wide turns a left padding of 5 into 10. Padding larger than the entry gives a
    // negative size.
    const Rect r = e.screenRect;
    const float sx = e.rect.width > 0 ? r.width / e.rect.width : 1.0f;
    const float sy = e.rect.height > 0 ? r.height / e.rect.height : 1.0f;
    return {r.x + e.padding.left * sx, r.y + e.padding.top * sy, r.width - e.padding.horizontal() * sx,
            r.height - e.padding.vertical() * sy};
}

// Where the content image of an entry goes inside `inner`, and the text area it leaves.
Rect imageArea(const DrawEntry& e, Rect inner, Rect& textArea) {
    // Fits the image by height, then shrinks it if it is too wide. In an area of 100 x 20, a 64 x
    // 32 image becomes 40 x 20 and leaves 60 for text; in one of 30 x 20 it becomes 30 x 15.
    // Without text it is centred.
    textArea = inner;
    float ih = std::max(0.0f, inner.height);
    float aspect = e.image.height > 0 ? static_cast<float>(e.image.width) / static_cast<float>(e.image.height) : 1.0f;
    float iw = std::min(inner.width, ih * aspect);
    ih = aspect > 0 ? iw / aspect : ih;
    if (e.text.empty()) return {inner.x + (inner.width - iw) * 0.5f, inner.y + (inner.height - ih) * 0.5f, iw, ih};
    textArea.x += iw;
    textArea.width -= iw;
    return {inner.x, inner.y + (inner.height - ih) * 0.5f, iw, ih};
}

// Breaks the text into lines and places each one in `inner`, in pixels. Both drawing and
// layoutText() use it, so reported and drawn positions match.
DrawListRenderer::TextLayout layoutIn(const DrawEntry& e, const Font& font, Rect inner) {
    DrawListRenderer::TextLayout out;
    out.area = inner;
    const float scale = e.rect.height > 0 ? e.screenRect.height / e.rect.height : 1.0f;
    // Rounded to whole pixels and never below 1: size 13 at scale 1.5 is 19.5 and becomes 20.
    out.pixelSize = std::max(1, static_cast<int>(std::lround(static_cast<float>(e.fontSize) * scale)));
    const int px = out.pixelSize;
    std::vector<std::string> lines;
    if (e.wordWrap && inner.width > 0) {
        lines = font.wrap(e.text, px, inner.width);
    } else {
        std::size_t start = 0;
        // Splits at line breaks and keeps empty lines, so a text that ends in a line break gets an
        // empty last line.
        for (;;) {
            std::size_t nl = e.text.find('\n', start);
            lines.push_back(e.text.substr(start, nl == std::string::npos ? std::string::npos : nl - start));
            if (nl == std::string::npos) break;
            start = nl + 1;
        }
    }
    // At least one line is kept, because the caret takes its position from the last line.
    if (lines.empty()) lines.emplace_back();
    const float lh = font.lineHeight(px);
    const float total = lh * static_cast<float>(lines.size());
    const int a = static_cast<int>(e.alignment);
    // Reads the anchor as row * 3 + column: 5 gives column 2 and row 1, right-aligned at middle
    // height. The order of TextAnchor's values must fit this.
    const int column = a % 3, row = a / 3;
    // A block taller than the area overflows equally at both ends when centred, and past the top
    // when anchored at the bottom.
    const float top = row == 0 ? inner.y : row == 1 ? inner.y + (inner.height - total) * 0.5f : inner.yMax() - total;
    for (std::size_t li = 0; li < lines.size(); ++li) {
        const float w = font.lineWidth(lines[li], px);
        const float x = column == 0 ? inner.x : column == 1 ? inner.x + (inner.width - w) * 0.5f : inner.xMax() - w;
        out.lines.push_back({std::move(lines[li]), Rect(x, top + lh * static_cast<float>(li), w, lh)});
    }
    return out;
}
}  // namespace

// Picks the same text area as draw() does, the title bar for windows and otherwise the space an
// image leaves, so a change to one must be made in the other.
DrawListRenderer::TextLayout DrawListRenderer::layoutText(const DrawEntry& e, const Font& font) {
    Rect inner = innerArea(e);
    if (e.kind == DrawKind::Window) {
        DrawEntry title = e;
        title.alignment = TextAnchor::MiddleCenter;
        title.wordWrap = false;
        const float sy = e.rect.height > 0 ? e.screenRect.height / e.rect.height : 1.0f;
        return layoutIn(title, font, {e.screenRect.x, e.screenRect.y, e.screenRect.width, std::max(1.0f, e.padding.top * sy)});
    }
    Rect textArea = inner;
    if (e.image.valid()) imageArea(e, inner, textArea);
    return layoutIn(e, font, textArea);
}

void DrawListRenderer::text(const DrawEntry& e, const Font& font, const Clip& clip, Rect inner, Color c, bool caret) {
    // An empty text field still goes on when the caret is due.
    if ((e.text.empty() && !caret) || !font.hasOutlines()) return;
    const TextLayout layout = layoutIn(e, font, inner);
    const float scale = e.rect.height > 0 ? e.screenRect.height / e.rect.height : 1.0f;
    const int px = layout.pixelSize;
    const GlFontAtlas& ga = res_.fontAtlas(font, px);
    const FontAtlas& atlas = *ga.atlas;
    if (atlas.width <= 0 || atlas.height <= 0) return;
    Clip textClip = clip;
    if (e.clipping == TextClipping::Clip) {
        // Clipping text to its area only narrows the entry's own clip, so text cannot show outside
        // a surrounding clipped region.
        textClip.rect = clip.on ? intersect(clip.rect, inner) : inner;
        textClip.on = true;
    }
    const float iw = 1.0f / static_cast<float>(atlas.width), ih = 1.0f / static_cast<float>(atlas.height);
    float penX = inner.x, baseline = inner.y + atlas.ascent;
    for (const TextLine& tl : layout.lines) {
        const std::string& line = tl.text;
        penX = tl.rect.x;
        // Glyph offsets count from the baseline, which lies the atlas's ascent below the top of
        // the line.
        baseline = tl.rect.y + atlas.ascent;
        // There is no increment here because utf8::decode moves i past the character it reads.
        for (std::size_t i = 0; i < line.size();) {
            char32_t cp = utf8::decode(line, i);
            if (const BakedGlyph* g = atlas.glyph(cp)) {
                // The glyph is put on whole pixels and keeps its atlas size, so texels map one to
                // one. penX itself stays unrounded, so rounding errors do not add up along the
                // line.
                Rect q = Rect::MinMaxRect(std::round(penX + g->xoff), std::round(baseline + g->yoff),
                                          std::round(penX + g->xoff) + static_cast<float>(g->x1 - g->x0),
                                          std::round(baseline + g->yoff) + static_cast<float>(g->y1 - g->y0));
                Rect uv = Rect::MinMaxRect(g->x0 * iw, g->y0 * ih, g->x1 * iw, g->y1 * ih);
                quad(ga.texture, textClip, q, uv, c);
                penX += g->xadvance;
            } else {
                // A character missing from the atlas draws nothing but still takes up its width.
                penX += font.advance(cp, px);
            }
        }
    }
    // After the loop penX and baseline describe the end of the last line, which is where the caret
    // goes.
    if (caret) {
        float h = atlas.ascent - atlas.descent;
        quad(res_.whiteTexture(), textClip, {std::round(penX) + 1.0f, baseline - atlas.ascent, std::max(1.0f, scale), h}, {0, 0, 1, 1}, c);
    }
}

int DrawListRenderer::draw(const DrawList& list, const Font& regular, const Font& bold, int width, int height, bool blink) {
    drawCalls_ = 0;
    width_ = width;
    height_ = height;
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    program_.use();
    glUniform2f(program_.uniform("uScreen"), static_cast<float>(width), static_cast<float>(height));
    glUniform1i(program_.uniform("uTex"), 0);
    glActiveTexture(GL_TEXTURE0);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    // Alpha has its own factors so that blending keeps an opaque target opaque: alpha 0.5 over 1
    // gives 0.5 + 0.5 = 1, where the colour factors would give 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glViewport(0, 0, width, height);
    // quad() rejects texture 0, so the first accepted quad always differs from this and sets the
    // batch's texture and clip.
    batchTexture_ = 0;
    batchClip_ = {};

    for (const DrawEntry& e : list) {
        Clip clip{e.clipped, e.clipRect};
        const float alpha = e.enabled ? 1.0f : 0.5f;  // disabled controls are drawn faded, as engines do
        Rect r = e.screenRect;
        const float sx = e.rect.width > 0 ? r.width / e.rect.width : 1.0f;
        const float sy = e.rect.height > 0 ? r.height / e.rect.height : 1.0f;
        // Maps a rectangle in GUI units to pixels, relative to the entry: with rect.x 10, screen x
        // 20 and scale 2, a thumb at 35 lands at 20 + 25 * 2 = 70.
        auto toScreen = [&](Rect g) {
            return Rect{r.x + (g.x - e.rect.x) * sx, r.y + (g.y - e.rect.y) * sy, g.width * sx, g.height * sy};
        };
        Rect inner = innerArea(e);
        const Font& font = (e.fontStyle == FontStyle::Bold || e.fontStyle == FontStyle::BoldAndItalic) ? bold : regular;
        Color textColor = withAlpha(e.textColor, alpha);
        switch (e.kind) {
        case DrawKind::Texture: {
            unsigned tex = res_.texture(e.image.id);
            // An image rectangle without width means that the picture fills the whole entry.
            Rect img = e.imageScreenRect.width > 0 ? e.imageScreenRect : r;
            quad(tex, clip, img, {0, 0, 1, 1}, withAlpha(e.textColor, alpha));
            break;
        }
        case DrawKind::Slider: {
            background(e, clip, r, alpha);
            // The skin's thumb picture where it has one, else the built-in grey thumb.
            if (unsigned tex = e.thumbBackground.valid() ? res_.texture(e.thumbBackground.id) : 0u) {
                quad(tex, clip, toScreen(e.thumbRect), {0, 0, 1, 1}, withAlpha(e.backgroundTint, alpha));
                break;
            }
            Color thumb = e.state == StyleState::Active ? Color{0.95f, 0.95f, 0.95f, 1} : Color{0.78f, 0.78f, 0.80f, 1};
            quad(res_.whiteTexture(), clip, toScreen(e.thumbRect), {0, 0, 1, 1}, withAlpha(mul(thumb, e.backgroundTint), alpha));
            break;
        }
        case DrawKind::Scrollbar: {
            background(e, clip, r, alpha);
            quad(res_.whiteTexture(), clip, toScreen(e.thumbRect), {0, 0, 1, 1},
                 withAlpha(mul({0.5f, 0.5f, 0.52f, 0.9f}, e.backgroundTint), alpha));
            break;
        }
        case DrawKind::ScrollView: background(e, clip, r, alpha); break;
        case DrawKind::Window: {
            background(e, clip, r, alpha);
            DrawEntry title = e;
            title.alignment = TextAnchor::MiddleCenter;
            // Titles are centred on one unwrapped line whatever the entry asks for; the change is
            // made on a copy because the list is const.
            title.wordWrap = false;
            Rect bar{r.x, r.y, r.width, std::max(1.0f, e.padding.top * sy)};
            text(title, font, clip, bar, textColor, false);
            break;
        }
        case DrawKind::Box:
        case DrawKind::Label:
        case DrawKind::Button:
        case DrawKind::TextField: {
            // Background, image and text follow in this order because later quads cover earlier
            // ones.
            background(e, clip, r, alpha);
            Rect textArea = inner;
            if (e.image.valid()) {
                unsigned tex = res_.texture(e.image.id);
                // Also narrows textArea, even if the texture turns out to be missing, so the text
                // keeps its place.
                const Rect img = imageArea(e, inner, textArea);
                quad(tex, clip, img, {0, 0, 1, 1}, withAlpha(mul(e.color, e.contentColor), alpha));
            }
            // The caret shows only in a focused text field, and only while `blink` is true.
            text(e, font, clip, textArea, textColor, e.kind == DrawKind::TextField && e.focused && blink);
            break;
        }
        }
    }
    // The last batch is still waiting here and needs blending and its scissor, so it must be drawn
    // before they are switched off.
    flush();
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glBindVertexArray(0);
    return drawCalls_;
}

}  // namespace bm
