#include "content/MenuPictures.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/math/Color32.h"
#include "platform/render/Bitmap.h"

namespace bm::content::pictures {

namespace {

// A transparent canvas with the few shapes the pictures need (x from the left, y from the top).
struct Painter {
    Bitmap b{kSize, kSize, Color32(0, 0, 0, 0)};

    void put(int x, int y, Color c) {
        if (x >= 0 && y >= 0 && x < b.width && y < b.height) b.set(x, y, Color32(c));
    }
    void box(int x0, int y0, int x1, int y1, Color c) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) put(x, y, c);
    }
    void disc(float cx, float cy, float r, Color c) {
        for (int y = static_cast<int>(cy - r); y <= static_cast<int>(cy + r); ++y)
            for (int x = static_cast<int>(cx - r); x <= static_cast<int>(cx + r); ++x)
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r) put(x, y, c);
    }
    void ring(float cx, float cy, float r, float width, Color c) {
        for (int y = static_cast<int>(cy - r); y <= static_cast<int>(cy + r); ++y)
            for (int x = static_cast<int>(cx - r); x <= static_cast<int>(cx + r); ++x) {
                const float d = std::sqrt((x - cx) * (x - cx) + (y - cy) * (y - cy));
                if (d <= r && d >= r - width) put(x, y, c);
            }
    }
    // A filled shield: straight top half, a point at the bottom.
    void shieldShape(Color c, int inset) {
        const int top = 10 + inset, mid = 64, bottom = 122 - inset;
        for (int y = top; y < bottom; ++y) {
            int half = 50 - inset;
            if (y > mid)
                half = static_cast<int>(half * (1.0f - static_cast<float>(y - mid) / static_cast<float>(bottom - mid)));
            box(64 - half, y, 64 + half, y + 1, c);
        }
    }
    std::shared_ptr<Texture> done() { return Texture::create(std::move(b)); }
};

Color darker(Color c, float k) {
    return Color(c.r * k, c.g * k, c.b * k, c.a);
}

}  // namespace

std::shared_ptr<Texture> key(Color metal) {
    Painter p;
    p.ring(38, 64, 28, 12, metal);
    p.box(60, 58, 118, 70, metal);  // shaft
    p.box(96, 70, 104, 86, metal);  // teeth
    p.box(108, 70, 116, 92, metal);
    p.ring(38, 64, 28, 3, darker(metal, 0.6f));
    return p.done();
}

std::shared_ptr<Texture> coin() {
    Painter p;
    const Color gold(1.0f, 0.80f, 0.22f, 1);
    p.disc(64, 64, 56, darker(gold, 0.7f));
    p.disc(64, 64, 48, gold);
    // A dollar sign: an S of three bars and two posts, and a stroke through it.
    const Color ink = darker(gold, 0.45f);
    p.box(46, 36, 82, 46, ink);
    p.box(46, 59, 82, 69, ink);
    p.box(46, 82, 82, 92, ink);
    p.box(46, 36, 56, 69, ink);
    p.box(72, 59, 82, 92, ink);
    p.box(60, 26, 68, 102, ink);
    return p.done();
}

std::shared_ptr<Texture> weapon(Color body, Color pattern) {
    Painter p;
    p.box(8, 48, 100, 66, body);                // receiver and barrel base
    p.box(100, 52, 124, 58, body);              // barrel
    p.box(8, 44, 34, 76, body);                 // stock
    p.box(52, 66, 64, 96, body);                // magazine
    p.box(38, 66, 48, 86, body);                // grip
    p.box(60, 40, 84, 48, darker(body, 0.7f));  // sight rail
    for (int x = 14; x < 100; x += 16) p.box(x, 48, x + 6, 66, pattern);
    return p.done();
}

std::shared_ptr<Texture> rankBadge(int rank, int count) {
    Painter p;
    const Color bronze(0.72f, 0.45f, 0.22f, 1), gold(1.0f, 0.82f, 0.25f, 1);
    const float t = count > 1 ? static_cast<float>(rank) / static_cast<float>(count - 1) : 1.0f;
    const Color face = Color::Lerp(bronze, gold, t);
    p.shieldShape(darker(face, 0.55f), 0);
    p.shieldShape(face, 6);
    const Color chevron = darker(face, 0.35f);
    // Chevrons pointing down, stacked from the top; up to six fit on the shield.
    for (int i = 0; i <= rank && i < 6; ++i) {
        const int y = 24 + i * 14;
        for (int x = 32; x < 96; ++x) {
            const int dip = 12 - std::abs(x - 64) * 12 / 32;
            p.box(x, y + dip, x + 1, y + dip + 7, chevron);
        }
    }
    return p.done();
}

std::shared_ptr<Texture> shield() {
    Painter p;
    const Color blue(0.25f, 0.55f, 0.95f, 1);
    p.shieldShape(darker(blue, 0.6f), 0);
    p.shieldShape(blue, 6);
    // A tick.
    for (int k = 0; k < 14; ++k) p.box(40 + k, 62 + k, 48 + k, 70 + k, Color::white());
    for (int k = 0; k < 26; ++k) p.box(54 + k, 76 - k, 62 + k, 84 - k, Color::white());
    return p.done();
}

}  // namespace bm::content::pictures
