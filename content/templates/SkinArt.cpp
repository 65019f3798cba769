/*
 * Paints the case screens' pictures pixel by pixel and hands them out as sprites. Shapes are lists
 * of convex quads in unit coordinates; they are sampled into a coverage value per pixel, and
 * colours are then blended layer by layer onto a float canvas that becomes a texture at the very
 * end. Coverage of a weapon is kept in a table behind a mutex, since many cards show the same
 * weapon. The two catalogue functions at the end drive the rest: they take the built-in lists,
 * read the flat colour out of each image and put a painted picture in its place.
 */
#include "content/templates/SkinArt.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

#include "content/Catalogues.h"
#include "content/ui/Widgets.h"
#include "platform/render/Bitmap.h"
#include "platform/render/Texture.h"

namespace bm::content {

namespace {

// A convex four-cornered shape in unit coordinates of the picture (x to the right, y down);
// a triangle repeats a corner.
struct Quad {
    // Corners go round the outline in order, in either direction. The shape has to be convex,
    // because inside() tests it by the side of each edge alone.
    std::array<Vector2, 4> p;
};

Quad box(float x0, float y0, float x1, float y1) { return {{Vector2(x0, y0), Vector2(x1, y0), Vector2(x1, y1), Vector2(x0, y1)}}; }
Quad quad(Vector2 a, Vector2 b, Vector2 c, Vector2 d) { return {{a, b, c, d}}; }

// Walks the edges and notes on which side of each the point lies. A point with edges on both sides
// is outside; one that is on the same side of all of them is inside, whichever way the corners
// run. A point exactly on an edge gives zero, sets neither flag and so counts as inside.
bool inside(const Quad& q, Vector2 pt) {
    bool pos = false, neg = false;
    for (int i = 0; i < 4; ++i) {
        const Vector2 a = q.p[static_cast<std::size_t>(i)];
        const Vector2 b = q.p[static_cast<std::size_t>((i + 1) % 4)];
        // A repeated corner makes an edge without length, which has no side to test.
        if (a.x == b.x && a.y == b.y) continue;
        const float cross = (b.x - a.x) * (pt.y - a.y) - (b.y - a.y) * (pt.x - a.x);
        if (cross > 0) pos = true;
        if (cross < 0) neg = true;
        if (pos && neg) return false;
    }
    return true;
}

// A picture being painted: linear colours, blended with coverage.
struct Paint {
    int w, h;
    // Row by row, w * h entries; pixel (x, y) sits at y * w + x.
    std::vector<Color> px;
    Paint(int w_, int h_, Color c) : w(w_), h(h_), px(static_cast<std::size_t>(w_ * h_), c) {}
    // No bounds check here: callers keep x and y inside the canvas. blend() is the one that clips.
    Color& at(int x, int y) { return px[static_cast<std::size_t>(y * w + x)]; }
    // Moves the pixel towards c by k times c's own alpha. The pixel's alpha can rise but never
    // fall, so a half-covered layer on top of an opaque card leaves the card opaque. White with
    // alpha 0.95 at full coverage goes 95% of the way to white.
    void blend(int x, int y, Color c, float k) {
        if (x < 0 || y < 0 || x >= w || y >= h || k <= 0) return;
        Color& d = at(x, y);
        k = std::min(1.0f, k * c.a);
        d = Color(d.r + (c.r - d.r) * k, d.g + (c.g - d.g) * k, d.b + (c.b - d.b) * k, std::max(d.a, k));
    }
    // Colours stay floats until this point, so stacked layers are not rounded to bytes in between.
    // The canvas is only read, never changed.
    Sprite sprite() const {
        Bitmap b(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) b.set(x, y, Color32(px[static_cast<std::size_t>(y * w + x)]));
        return ui::sprite(Texture::create(std::move(b)));
    }
};

// Brightens or darkens and leaves alpha alone. Channels are clamped one by one, so a factor above
// 1 can shift the hue: red 0.89 times 1.25 would be 1.11 and stops at 1.
Color scaled(Color c, float k) {
    return Color(std::clamp(c.r * k, 0.0f, 1.0f), std::clamp(c.g * k, 0.0f, 1.0f), std::clamp(c.b * k, 0.0f, 1.0f), c.a);
}

// FNV-1a over the bytes. It is spelled out rather than taken from std::hash so that a name gives
// the same pattern wherever it is run; the unsigned multiplication is meant to wrap.
std::uint32_t hashOf(const std::string& s) {
    std::uint32_t h = 2166136261u;
    for (unsigned char ch : s) h = (h ^ ch) * 16777619u;
    return h;
}

// Smooth value noise in 0..1 on a lattice of `cell` pixels.
float valueNoise(std::uint32_t seed, float x, float y) {
    // The value at a lattice corner depends on the seed and the corner alone, so neighbouring
    // cells agree on the corners they share and no seam shows. The cast to unsigned keeps negative
    // corners well defined.
    auto lattice = [seed](int ix, int iy) {
        std::uint32_t v = seed ^ (static_cast<std::uint32_t>(ix) * 374761393u) ^ (static_cast<std::uint32_t>(iy) * 668265263u);
        v = (v ^ (v >> 13)) * 1274126177u;
        return static_cast<float>((v ^ (v >> 16)) & 0xffff) / 65535.0f;
    };
    // Callers divide by the cell size beforehand: pixel 30 with cells of 14 arrives as 2.14, which
    // is column 2 and 0.14 of the way to column 3. floor, unlike a plain cast, keeps that fraction
    // in 0..1 for negative input too.
    const int ix = static_cast<int>(std::floor(x)), iy = static_cast<int>(std::floor(y));
    float fx = x - static_cast<float>(ix), fy = y - static_cast<float>(iy);
    // Eases the fraction so the slope is zero at the corners and the lattice lines stay invisible:
    // 0.14 becomes about 0.055, while 0.5 stays 0.5.
    fx = fx * fx * (3 - 2 * fx);
    fy = fy * fy * (3 - 2 * fy);
    const float a = lattice(ix, iy), b = lattice(ix + 1, iy), c = lattice(ix, iy + 1), d = lattice(ix + 1, iy + 1);
    return (a + (b - a) * fx) + ((c + (d - c) * fx) - (a + (b - a) * fx)) * fy;
}

// "AWP | Camo" gives "AWP"; a name without the separator is taken as the weapon as a whole.
std::string weaponOf(const std::string& itemName) {
    const auto bar = itemName.find(" | ");
    return bar == std::string::npos ? itemName : itemName.substr(0, bar);
}
// "AWP | Camo" gives "Camo": the 3 skips the separator's two spaces and its bar. Without a
// separator there is no skin name and the result is empty.
std::string skinOf(const std::string& itemName) {
    const auto bar = itemName.find(" | ");
    return bar == std::string::npos ? std::string() : itemName.substr(bar + 3);
}

// Side views, muzzle to the right.
std::vector<Quad> silhouette(const std::string& weapon) {
    // The numbers are fractions of the area the weapon is drawn in. Parts may overlap freely,
    // since coverage() counts a sample once however many parts hold it. Names are compared
    // exactly, and one that matches no branch falls through to the rifle at the end.
    const auto v = [](float x, float y) { return Vector2(x, y); };
    if (weapon == "DEAGLE")
        return {box(0.30f, 0.34f, 0.74f, 0.47f), box(0.34f, 0.47f, 0.66f, 0.53f),
                quad(v(0.36f, 0.50f), v(0.49f, 0.50f), v(0.46f, 0.80f), v(0.31f, 0.78f)),
                quad(v(0.49f, 0.53f), v(0.56f, 0.53f), v(0.56f, 0.60f), v(0.50f, 0.60f)), box(0.70f, 0.31f, 0.73f, 0.34f)};
    if (weapon == "KNIFE")
        return {box(0.10f, 0.44f, 0.38f, 0.56f), box(0.37f, 0.36f, 0.41f, 0.64f),
                quad(v(0.41f, 0.43f), v(0.82f, 0.42f), v(0.94f, 0.49f), v(0.41f, 0.56f)), box(0.08f, 0.46f, 0.11f, 0.54f)};
    if (weapon == "RPG")
        return {box(0.06f, 0.44f, 0.78f, 0.53f), quad(v(0.76f, 0.38f), v(0.88f, 0.43f), v(0.88f, 0.54f), v(0.76f, 0.59f)),
                quad(v(0.88f, 0.43f), v(0.97f, 0.485f), v(0.97f, 0.485f), v(0.88f, 0.54f)),
                quad(v(0.30f, 0.53f), v(0.36f, 0.53f), v(0.35f, 0.70f), v(0.29f, 0.70f)),
                quad(v(0.46f, 0.53f), v(0.52f, 0.53f), v(0.51f, 0.68f), v(0.45f, 0.68f)), box(0.38f, 0.38f, 0.46f, 0.44f)};
    if (weapon == "M79")
        return {quad(v(0.06f, 0.46f), v(0.30f, 0.42f), v(0.32f, 0.56f), v(0.08f, 0.68f)), box(0.28f, 0.40f, 0.48f, 0.56f),
                box(0.46f, 0.36f, 0.92f, 0.54f), quad(v(0.33f, 0.56f), v(0.40f, 0.56f), v(0.38f, 0.72f), v(0.31f, 0.72f)),
                box(0.60f, 0.32f, 0.66f, 0.36f)};
    // One shape for three names, apart from its last part: DAO gets a block hanging below the
    // body, the others a small bump on top of the barrel near the muzzle.
    if (weapon == "DAO" || weapon == "SHOTGUN" || weapon == "M87")
        return {quad(v(0.04f, 0.44f), v(0.24f, 0.41f), v(0.26f, 0.55f), v(0.06f, 0.66f)), box(0.22f, 0.39f, 0.48f, 0.54f),
                box(0.48f, 0.42f, 0.95f, 0.48f), box(0.54f, 0.48f, 0.76f, 0.55f),
                quad(v(0.30f, 0.54f), v(0.37f, 0.54f), v(0.35f, 0.70f), v(0.28f, 0.70f)),
                weapon == "DAO" ? box(0.38f, 0.52f, 0.52f, 0.70f) : box(0.90f, 0.40f, 0.93f, 0.42f)};
    if (weapon == "M39" || weapon == "BLASER" || weapon == "STW" || weapon == "AWP" || weapon == "SR25")
        return {quad(v(0.03f, 0.44f), v(0.26f, 0.43f), v(0.28f, 0.56f), v(0.05f, 0.64f)), box(0.24f, 0.42f, 0.56f, 0.54f),
                box(0.56f, 0.455f, 0.98f, 0.495f), box(0.30f, 0.30f, 0.56f, 0.37f), box(0.34f, 0.37f, 0.37f, 0.42f),
                box(0.49f, 0.37f, 0.52f, 0.42f), quad(v(0.30f, 0.54f), v(0.37f, 0.54f), v(0.35f, 0.70f), v(0.28f, 0.70f)),
                box(0.42f, 0.54f, 0.49f, 0.64f)};
    if (weapon == "MP5")
        return {box(0.10f, 0.44f, 0.30f, 0.48f), box(0.10f, 0.48f, 0.14f, 0.62f), box(0.28f, 0.38f, 0.64f, 0.52f),
                box(0.64f, 0.43f, 0.80f, 0.48f), quad(v(0.48f, 0.52f), v(0.54f, 0.52f), v(0.58f, 0.78f), v(0.52f, 0.79f)),
                quad(v(0.34f, 0.52f), v(0.41f, 0.52f), v(0.39f, 0.70f), v(0.32f, 0.70f)), box(0.36f, 0.33f, 0.42f, 0.38f)};
    // Assault rifles (AK47, M4V1, SAR21, MK16) and anything else.
    return {quad(v(0.04f, 0.42f), v(0.24f, 0.40f), v(0.24f, 0.56f), v(0.07f, 0.66f)), box(0.22f, 0.38f, 0.62f, 0.54f),
            box(0.58f, 0.40f, 0.78f, 0.52f), box(0.78f, 0.435f, 0.95f, 0.48f),
            quad(v(0.44f, 0.54f), v(0.52f, 0.54f), v(0.57f, 0.77f), v(0.49f, 0.79f)),
            quad(v(0.30f, 0.54f), v(0.37f, 0.54f), v(0.35f, 0.70f), v(0.28f, 0.70f)), box(0.34f, 0.33f, 0.42f, 0.38f),
            box(0.88f, 0.40f, 0.90f, 0.435f)};
}

// Coverage of the shapes at each pixel, 3 x 3 samples per pixel inside each shape's bounds.
std::vector<float> coverage(const std::vector<Quad>& shapes, int w, int h, float x0, float y0, float sw, float sh) {
    // Unit point (0, 0) lands on pixel position (x0, y0) and (1, 1) on (x0 + sw, y0 + sh). The
    // result has one value in 0..1 per pixel of the whole w by h picture, zero outside the shapes.
    std::vector<float> cov(static_cast<std::size_t>(w * h), 0.0f);
    // The bounds start inside out, so an empty shape list leaves the pixel loops with nothing to
    // do.
    int bx0 = w, by0 = h, bx1 = 0, by1 = 0;
    for (const Quad& q : shapes)
        for (const Vector2& v : q.p) {
            bx0 = std::min(bx0, static_cast<int>(std::floor(x0 + v.x * sw)) - 1);
            by0 = std::min(by0, static_cast<int>(std::floor(y0 + v.y * sh)) - 1);
            bx1 = std::max(bx1, static_cast<int>(std::ceil(x0 + v.x * sw)) + 1);
            by1 = std::max(by1, static_cast<int>(std::ceil(y0 + v.y * sh)) + 1);
        }
    // Shapes may reach past the picture; clamping the bounds keeps the index into cov in range.
    bx0 = std::max(bx0, 0), by0 = std::max(by0, 0), bx1 = std::min(bx1, w), by1 = std::min(by1, h);
    for (int y = by0; y < by1; ++y)
        for (int x = bx0; x < bx1; ++x) {
            int hits = 0;
            for (int sy = 0; sy < 3; ++sy)
                for (int sx = 0; sx < 3; ++sx) {
                    // Sample points lie at 1/6, 1/2 and 5/6 of the pixel in both directions. Each
                    // is mapped back into unit coordinates, the reverse of the mapping used for
                    // the bounds.
                    const Vector2 p(((static_cast<float>(x) + (static_cast<float>(sx) + 0.5f) / 3) - x0) / sw,
                                    ((static_cast<float>(y) + (static_cast<float>(sy) + 0.5f) / 3) - y0) / sh);
                    for (const Quad& q : shapes)
                        if (inside(q, p)) {
                            ++hits;
                            // Stops at the first shape that holds the sample, so overlapping parts
                            // cannot push hits above 9.
                            break;
                        }
                }
            // A pixel with 5 of its 9 samples inside gets 0.56, which gives the edges their soft
            // look.
            cov[static_cast<std::size_t>(y * w + x)] = static_cast<float>(hits) / 9.0f;
        }
    return cov;
}

// The coverage grown by `r` pixels in each direction (the outline's reach), as two passes.
std::vector<float> grown(const std::vector<float>& cov, int w, int h, int r) {
    // Takes the largest value along the row first, then the largest of those along the column.
    // With r = 2 this covers a 5 x 5 square with 10 reads per pixel instead of 25. The result is
    // never below the input, so the outline includes the weapon itself.
    std::vector<float> across(cov.size(), 0.0f), out(cov.size(), 0.0f);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float m = 0;
            for (int xx = std::max(0, x - r); xx <= std::min(w - 1, x + r); ++xx) m = std::max(m, cov[static_cast<std::size_t>(y * w + xx)]);
            across[static_cast<std::size_t>(y * w + x)] = m;
        }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float m = 0;
            for (int yy = std::max(0, y - r); yy <= std::min(h - 1, y + r); ++yy) m = std::max(m, across[static_cast<std::size_t>(yy * w + x)]);
            out[static_cast<std::size_t>(y * w + x)] = m;
        }
    return out;
}

// The weapon's coverage and outline on a card, worked out once per weapon.
struct WeaponMask {
    // Both have the layout of Paint::px, so one index serves the canvas and the two masks.
    std::vector<float> cov, edge;
};
// The table is keyed by the weapon's name alone: the size and position of the first call stay with
// the mask. They must therefore be the same in every call, as they are in skinCardSprite, the one
// caller.
const WeaponMask& weaponMask(const std::string& weapon, int w, int h, float x0, float y0, float sw, float sh) {
    static std::mutex lock;
    static std::map<std::string, std::unique_ptr<WeaponMask>> masks;
    // Held while a mask is built as well, so a second thread asking for the same weapon waits
    // instead of building it again.
    std::lock_guard<std::mutex> guard(lock);
    std::unique_ptr<WeaponMask>& m = masks[weapon];
    if (!m) {
        m = std::make_unique<WeaponMask>();
        m->cov = coverage(silhouette(weapon), w, h, x0, y0, sw, sh);
        m->edge = grown(m->cov, w, h, 2);
    }
    // The reference outlives the lock: entries are neither erased nor rewritten once filled.
    return *m;
}

}  // namespace

// Case::kTiers sizes this table and the one in tierName. Raising it still compiles, but the added
// entries would be a default colour here and a null pointer there, so extend both lists along with
// it.
Color tierColor(int tier) {
    static const std::array<Color, Case::kTiers> colours = {Color(0.29f, 0.41f, 1.0f), Color(0.53f, 0.28f, 1.0f),
                                                            Color(0.83f, 0.17f, 0.90f), Color(0.92f, 0.29f, 0.29f),
                                                            Color(0.89f, 0.68f, 0.22f)};
    return tier >= 0 && tier < Case::kTiers ? colours[static_cast<std::size_t>(tier)] : Color(0.5f, 0.5f, 0.5f);
}

// A tier out of range gives an empty text rather than null, so the result can be printed as it is.
const char* tierName(int tier) {
    static const std::array<const char*, Case::kTiers> names = {"BLUE", "PURPLE", "PINK", "RED", "YELLOW"};
    return tier >= 0 && tier < Case::kTiers ? names[static_cast<std::size_t>(tier)] : "";
}

// Meant for images of one flat colour, where any pixel would do. Read it before the image is
// replaced by a painted one, whose centre pixel says nothing about the colour it was made from.
Color spriteColor(const Sprite& sprite, Color fallback) {
    std::shared_ptr<Texture> t = Texture::find(sprite.texture.id);
    if (!t || t->width() <= 0 || t->height() <= 0) return fallback;
    return t->GetPixel(t->width() / 2, t->height() / 2);
}

Sprite skinCardSprite(const std::string& itemName, int tier, Color skin) {
    constexpr int W = 240, H = 160;
    const Color tc = tierColor(tier);
    Paint p(W, H, Color(0.07f, 0.08f, 0.11f, 1));
    // A dark card lit from the middle in the tier's colour.
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            // Distance from a point a little above the middle, (120, 72), measured in an ellipse
            // of 132 by 96 pixels. At (54, 72) dx is -0.5, so glow is 0.5 and the pixel goes 0.4
            // of the way to the tier's colour; the corners lie outside the ellipse and stay dark.
            const float dx = (static_cast<float>(x) - W * 0.5f) / (W * 0.55f);
            const float dy = (static_cast<float>(y) - H * 0.45f) / (H * 0.6f);
            const float glow = std::max(0.0f, 1.0f - std::sqrt(dx * dx + dy * dy));
            p.at(x, y) = Color::Lerp(Color(0.07f, 0.08f, 0.11f, 1), scaled(tc, 0.55f), glow * 0.8f);
        }
    // The rarity band along the bottom and a thin frame.
    for (int y = H - 12; y < H; ++y)
        for (int x = 0; x < W; ++x) p.at(x, y) = scaled(tc, y == H - 12 ? 1.25f : 1.0f);
    // The frame comes after the band, so its side columns run over the band's ends. The bottom
    // edge gets no line of its own: the band is the edge there.
    for (int x = 0; x < W; ++x) {
        p.at(x, 0) = scaled(tc, 0.8f);
        p.at(x, 1) = scaled(tc, 0.5f);
    }
    for (int y = 0; y < H; ++y) {
        p.at(0, y) = scaled(tc, 0.8f);
        p.at(W - 1, y) = scaled(tc, 0.8f);
    }

    // The weapon, painted in the skin's colour with a pattern seeded by the skin's name.
    const WeaponMask& mask = weaponMask(weaponOf(itemName), W, H, 12, 4, W - 24, H - 22);
    // The weapon's area is 216 x 138 pixels from (12, 4), so it ends at row 142 and stays clear of
    // the band, which starts at row 148.
    const std::vector<float>& cov = mask.cov;
    const std::vector<float>& edge = mask.edge;
    const std::string skinName = skinOf(itemName);
    // Only the skin's name goes into the seed, so the same skin has the same pattern on every
    // weapon's card.
    const std::uint32_t seed = hashOf(skinName);
    const bool camo = skinName.find("Camo") != std::string::npos;
    const Color dark = scaled(skin, 0.45f), light = scaled(skin, 1.25f);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const std::size_t i = static_cast<std::size_t>(y * W + x);
            // The dark outline goes down first, under the weapon as well; the paint then covers
            // it, and partly covered edge pixels blend into the outline instead of the card.
            p.blend(x, y, Color(0.02f, 0.02f, 0.03f, 1), edge[i] * 0.9f);
            if (cov[i] <= 0) continue;
            const float fx = static_cast<float>(x), fy = static_cast<float>(y);
            // Broad patches of 14 pixels plus finer ones of 5. The weights add up to 1, which
            // keeps n in 0..1, and the shifted seed stops the two layers from lining up.
            float n = valueNoise(seed, fx / 14.0f, fy / 14.0f) * 0.7f + valueNoise(seed + 7, fx / 5.0f, fy / 5.0f) * 0.3f;
            Color c;
            // Camo cuts the noise into three flat colours; other skins blend smoothly. The stretch
            // around 0.5 lets the blend reach its ends: n up to about 0.115 is fully dark, n from
            // about 0.885 fully light.
            if (camo) c = n < 0.38f ? dark : (n < 0.6f ? skin : light);
            else c = Color::Lerp(dark, light, std::clamp(n * 1.3f - 0.15f, 0.0f, 1.0f));
            // Light from above: the upper edge of every part catches it.
            const float shade = 1.15f - 0.45f * (fy / static_cast<float>(H));
            // The shade depends on the row alone, 1.15 at row 0 and 0.925 at row 80. Blending by
            // coverage keeps the soft edge.
            p.blend(x, y, scaled(c, shade), cov[i]);
        }
    return p.sprite();
}

Sprite caseCrateSprite(Color body) {
    constexpr int W = 240, H = 180;
    Paint p(W, H, Color(0, 0, 0, 0));
    const Color side = scaled(body, 0.7f), lid = scaled(body, 1.2f), metal(0.78f, 0.80f, 0.84f, 1);
    // x1 and y1 are excluded: 20 to 220 fills 200 columns. Later boxes cover earlier ones, so the
    // order of the calls below is the order of the layers.
    auto fillBox = [&p](int x0, int y0, int x1, int y1, Color c) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) p.blend(x, y, c, 1);
    };
    fillBox(16, 50, 224, 172, Color(0.03f, 0.03f, 0.04f, 1));  // outline
    fillBox(20, 54, 220, 168, body);
    for (int y = 54; y < 168; y += 19) fillBox(20, y, 220, y + 2, side);  // planks
    // The lid's outline reaches down to row 59 and hides the top of the body, including the first
    // plank line at row 54.
    fillBox(10, 26, 230, 60, Color(0.03f, 0.03f, 0.04f, 1));
    // Columns 14 to 225 leave room for five stripes of 32 at steps of 36; the last one runs from
    // 174 to 205.
    fillBox(14, 30, 226, 56, lid);
    // The five tier colours across the lid: what the case can hold.
    for (int t = 0; t < Case::kTiers; ++t) fillBox(30 + t * 36, 38, 30 + t * 36 + 32, 48, tierColor(t));
    // Corner plates 16 pixels wide, flush with the body's sides at 20 and 220.
    for (int cx : {20, 204}) {
        fillBox(cx, 54, cx + 16, 70, metal);
        fillBox(cx, 152, cx + 16, 168, metal);
    }
    // The lock plate with its keyhole.
    fillBox(104, 66, 136, 106, metal);
    // Painted after the plate and centred on the same column, 120.
    fillBox(117, 76, 123, 96, Color(0.05f, 0.05f, 0.06f, 1));
    return p.sprite();
}

Sprite keySprite(Color metal) {
    constexpr int S = 64;
    Paint p(S, S, Color(0, 0, 0, 0));
    const Color dark = scaled(metal, 0.55f);
    for (int y = 0; y < S; ++y)
        for (int x = 0; x < S; ++x) {
            // The ring's centre is (18, 32). Its outer and inner two pixels are dark: at x = 4 on
            // that row d is 14 and dark, at x = 6 it is 12 and plain metal.
            const float dx = static_cast<float>(x) - 18.0f, dy = static_cast<float>(y) - 32.0f;
            const float d = std::sqrt(dx * dx + dy * dy);
            if (d < 15.5f && d > 6.5f) p.blend(x, y, d > 13.5f || d < 8.5f ? dark : metal, 1);
            // The shaft starts at x = 31, inside the ring's outer radius (18 + 15.5 = 33.5), so
            // the two parts join without a gap.
            const bool shaft = x >= 31 && x < 60 && y >= 29 && y < 36;
            const bool teeth = (x >= 46 && x < 51 && y >= 36 && y < 44) || (x >= 54 && x < 59 && y >= 36 && y < 47);
            if (shaft || teeth) p.blend(x, y, (y == 29 || y == 35) ? dark : metal, 1);
        }
    return p.sprite();
}

Sprite medalSprite(Color metal) {
    constexpr int S = 96;
    Paint p(S, S, Color(0, 0, 0, 0));
    const Color dark = scaled(metal, 0.5f), light = scaled(metal, 1.3f);
    // A five-pointed star as five triangles around the centre plus its core.
    std::vector<Quad> star;
    // Centre, tip radius and notch radius in unit coordinates. The disc below uses the same
    // centre, S * 0.5 and S * 0.52, so move both together.
    const float cx = 0.5f, cy = 0.52f, ro = 0.26f, ri = 0.11f;
    for (int k = 0; k < 5; ++k) {
        // Starts at minus 90 degrees, which is straight up because y points down, and steps by 72
        // degrees. The notches lie 36 degrees to either side, so neighbouring kites share an edge
        // and leave no gap.
        const float a = -1.5707963f + static_cast<float>(k) * 1.2566371f;
        const float b1 = a - 0.6283185f, b2 = a + 0.6283185f;
        star.push_back(quad(Vector2(cx + ro * std::cos(a), cy + ro * std::sin(a)), Vector2(cx + ri * std::cos(b2), cy + ri * std::sin(b2)),
                            Vector2(cx, cy), Vector2(cx + ri * std::cos(b1), cy + ri * std::sin(b1))));
    }
    const std::vector<float> cov = coverage(star, S, S, 0, 0, S, S);
    for (int y = 0; y < S; ++y)
        for (int x = 0; x < S; ++x) {
            const float dx = static_cast<float>(x) + 0.5f - S * 0.5f, dy = static_cast<float>(y) + 0.5f - S * 0.52f;
            const float d = std::sqrt(dx * dx + dy * dy);
            // Fades the rim over one pixel: full up to d = 43, half at 43.5, nothing from 44 on.
            const float k = std::clamp(44.0f - d, 0.0f, 1.0f);
            p.blend(x, y, d > 38 ? dark : Color::Lerp(light, metal, d / 38.0f), k);
            // The star goes over the finished disc. Its tips reach about 25 pixels from the
            // centre, well inside the dark rim that starts at 38.
            p.blend(x, y, Color(1, 1, 1, 0.95f), cov[static_cast<std::size_t>(y * S + x)]);
        }
    return p.sprite();
}

const std::vector<Case>& caseCatalogue() {
    // A function-local static: the language runs the lambda once even if several threads arrive
    // together, and later calls return the same list.
    static const std::vector<Case> cases = [] {
        std::vector<Case> out = builtInCases();
        for (Case& c : out) {
            // The flat colour is read from the old image before the assignment replaces it; the
            // second colour stands in when that image has no pixels.
            c.caseImage = caseCrateSprite(spriteColor(c.caseImage, Color(0.4f, 0.45f, 0.5f)));
            c.caseKeyImage = keySprite(spriteColor(c.caseKeyImage, Color(0.8f, 0.75f, 0.4f)));
            // The tier's number picks both the item list and the card's colour. The list is
            // dereferenced unchecked, so tier(t) has to return one for each t below kTiers.
            for (int t = 0; t < Case::kTiers; ++t)
                for (CaseItem& item : *c.tier(t))
                    item.itemSprite = skinCardSprite(item.itemName, t, spriteColor(item.itemSprite, tierColor(t)));
        }
        return out;
    }();
    return cases;
}

const std::vector<Achievement::achiev>& achievementList() {
    static const std::vector<Achievement::achiev> list = [] {
        std::vector<Achievement::achiev> out = builtInAchievements();
        // Same replacement as for the cases: the old image supplies the metal's colour, then gives
        // way to the medal.
        for (Achievement::achiev& a : out) a.achievImage = medalSprite(spriteColor(a.achievImage, Color(0.9f, 0.7f, 0.2f)));
        return out;
    }();
    return list;
}

}  // namespace bm::content
