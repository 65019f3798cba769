/*
 * Draws the menu's pictures pixel by pixel and hands each over as a new texture. The square ones
 * start a Painter, lay shapes over one another and end with done(); mapPlan fills its own wider
 * bitmap, converting world positions to pixels. A later shape replaces the pixels beneath it, so
 * the order of the drawing calls is the layering. Nothing is cached here, so a caller that wants
 * to reuse a picture has to keep it.
 */
#include "content/MenuPictures.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/math/Color32.h"
#include "platform/render/Bitmap.h"

namespace bm::content::pictures {

namespace {

// A transparent canvas with the few shapes the pictures need (x from the left, y from the top).
struct Painter {
    Bitmap b{kSize, kSize, Color32(0, 0, 0, 0)};

    // Drops pixels outside the canvas, so the shapes below may run over an edge without checks of
    // their own.
    void put(int x, int y, Color c) {
        if (x >= 0 && y >= 0 && x < b.width && y < b.height) b.set(x, y, Color32(c));
    }
    // x1 and y1 are exclusive: box(60, 58, 118, 70) fills 58 by 12 pixels. A box whose end is not
    // past its start draws nothing.
    void box(int x0, int y0, int x1, int y1, Color c) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) put(x, y, c);
    }
    void disc(float cx, float cy, float r, Color c) {
        for (int y = static_cast<int>(cy - r); y <= static_cast<int>(cy + r); ++y)
            for (int x = static_cast<int>(cx - r); x <= static_cast<int>(cx + r); ++x)
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r) put(x, y, c);
    }
    // The width is measured inwards from r: radius 28 and width 12 fill the distances from 16 to
    // 28.
    void ring(float cx, float cy, float r, float width, Color c) {
        for (int y = static_cast<int>(cy - r); y <= static_cast<int>(cy + r); ++y)
            for (int x = static_cast<int>(cx - r); x <= static_cast<int>(cx + r); ++x) {
                const float d = std::sqrt((x - cx) * (x - cx) + (y - cy) * (y - cy));
                if (d <= r && d >= r - width) put(x, y, c);
            }
    }
    // A filled shield: straight top half, a point at the bottom.
    void shieldShape(Color c, int inset) {
        // The inset moves the top, the bottom and both sides inwards, so a second call with a
        // larger inset leaves a rim of the first colour.
        const int top = 10 + inset, mid = 64, bottom = 122 - inset;
        for (int y = top; y < bottom; ++y) {
            int half = 50 - inset;
            // Below the middle the half width shrinks linearly to the point. With inset 0 it is 50
            // down to row 64, and at row 93, halfway to 122, it is 50 * (1 - 29/58) = 25.
            if (y > mid)
                half = static_cast<int>(half * (1.0f - static_cast<float>(y - mid) / static_cast<float>(bottom - mid)));
            box(64 - half, y, 64 + half, y + 1, c);
        }
    }
    // Moves the bitmap out, so this is the last call on a Painter.
    std::shared_ptr<Texture> done() { return Texture::create(std::move(b)); }
};

// Scales the colour channels by k and keeps alpha, so an opaque colour stays opaque.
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
    // Drawn last, so the darker outer edge also crosses the shaft, which starts inside the ring at
    // x 60 to leave no gap.
    p.ring(38, 64, 28, 3, darker(metal, 0.6f));
    return p.done();
}

std::shared_ptr<Texture> coin() {
    Painter p;
    const Color gold(1.0f, 0.80f, 0.22f, 1);
    // The second disc is 8 pixels smaller in radius and leaves this one showing as a darker rim.
    p.disc(64, 64, 56, darker(gold, 0.7f));
    p.disc(64, 64, 48, gold);
    // A dollar sign: an S of three bars and two posts, and a stroke through it.
    const Color ink = darker(gold, 0.45f);
    p.box(46, 36, 82, 46, ink);
    p.box(46, 59, 82, 69, ink);
    p.box(46, 82, 82, 92, ink);
    // The left post joins the top and middle bars, the right one the middle and bottom bars; that
    // is what makes the shape an S. The stroke then reaches 10 pixels past it at both ends.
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
    // Stripes 6 pixels wide start at 14, 30, 46, 62, 78 and 94, the last ending at 100 with the
    // receiver. They keep to rows 48 to 65, so the barrel, magazine and grip stay in the body
    // colour.
    for (int x = 14; x < 100; x += 16) p.box(x, 48, x + 6, 66, pattern);
    return p.done();
}

std::shared_ptr<Texture> rankBadge(int rank, int count) {
    Painter p;
    const Color bronze(0.72f, 0.45f, 0.22f, 1), gold(1.0f, 0.82f, 0.25f, 1);
    // `rank` counts from 0: with five ranks, 0 gives bronze, 2 the midpoint and 4 gold. A single
    // rank goes straight to gold, as count - 1 would divide by zero.
    const float t = count > 1 ? static_cast<float>(rank) / static_cast<float>(count - 1) : 1.0f;
    const Color face = Color::Lerp(bronze, gold, t);
    p.shieldShape(darker(face, 0.55f), 0);
    p.shieldShape(face, 6);
    const Color chevron = darker(face, 0.35f);
    // Chevrons pointing down, stacked from the top; up to six fit on the shield.
    for (int i = 0; i <= rank && i < 6; ++i) {
        const int y = 24 + i * 14;
        for (int x = 32; x < 96; ++x) {
            // The dip is 0 at x 32, 6 at x 48 and 12 at the centre, which bends the bar into a
            // chevron. The multiplication has to come before the division: 12 / 32 on its own is 0
            // in integers.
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
    // The long arm starts at (54, 76), one step on from the last square of the short arm at (53,
    // 75), so the two strokes join.
    for (int k = 0; k < 26; ++k) p.box(54 + k, 76 - k, 62 + k, 84 - k, Color::white());
    return p.done();
}

// Tags match exactly, capital letter included; anything else, an empty tag too, gets mid grey.
Color surfaceColor(const std::string& surface) {
    if (surface == "Concrete") return {0.62f, 0.62f, 0.6f, 1};
    if (surface == "Wood") return {0.6f, 0.43f, 0.26f, 1};
    if (surface == "Metal") return {0.5f, 0.54f, 0.6f, 1};
    if (surface == "Dirt") return {0.5f, 0.4f, 0.3f, 1};
    if (surface == "Grass") return {0.33f, 0.55f, 0.22f, 1};
    if (surface == "Sand") return {0.86f, 0.76f, 0.55f, 1};
    if (surface == "Water") return {0.16f, 0.38f, 0.55f, 1};
    if (surface == "Plaster") return {0.85f, 0.8f, 0.7f, 1};
    return {0.5f, 0.5f, 0.5f, 1};
}

std::shared_ptr<Texture> mapPlan(const MapDefinition& map) {
    Bitmap b(kPlanWidth, kPlanHeight, Color32(map.look.skyHorizon));
    // World x runs right, world z runs up the picture; the floor fills the frame less a margin.
    const float margin = 8;
    // The tighter direction sets the scale for both, so the plan is not stretched. A 50 by 50
    // floor allows 4.48 pixels a metre across but 2.88 down, so 2.88 is used and the floor is 144
    // pixels square. The lower bound of 1 keeps a zero size from dividing by zero.
    const float scale = std::min((kPlanWidth - 2 * margin) / std::max(1.0f, map.floorSize.x),
                                 (kPlanHeight - 2 * margin) / std::max(1.0f, map.floorSize.y));
    auto px = [&](float x) { return kPlanWidth / 2.0f + x * scale; };
    auto py = [&](float z) { return kPlanHeight / 2.0f - z * scale; };
    // Takes a centre and size in world units. Edges round outwards and at least one pixel is kept
    // each way, so a thin wall does not vanish; the loop bounds clip to the bitmap.
    auto rect = [&](float cx, float cz, float w, float d, Color c) {
        const int x0 = static_cast<int>(std::floor(px(cx - w / 2))), x1 = static_cast<int>(std::ceil(px(cx + w / 2)));
        const int y0 = static_cast<int>(std::floor(py(cz + d / 2))), y1 = static_cast<int>(std::ceil(py(cz - d / 2)));
        for (int y = std::max(0, y0); y < std::min(kPlanHeight, std::max(y1, y0 + 1)); ++y)
            for (int x = std::max(0, x0); x < std::min(kPlanWidth, std::max(x1, x0 + 1)); ++x) b.set(x, y, Color32(c));
    };
    // The radius is in pixels, not metres, so markers are the same size on a small map and a large
    // one.
    auto dot = [&](float cx, float cz, float r, Color c) {
        for (int y = static_cast<int>(py(cz) - r); y <= static_cast<int>(py(cz) + r); ++y)
            for (int x = static_cast<int>(px(cx) - r); x <= static_cast<int>(px(cx) + r); ++x) {
                const float dx = static_cast<float>(x) - px(cx), dy = static_cast<float>(y) - py(cz);
                if (x >= 0 && y >= 0 && x < kPlanWidth && y < kPlanHeight && dx * dx + dy * dy <= r * r) b.set(x, y, Color32(c));
            }
    };
    auto shade = [](Color c, float f) { return Color(c.r * f, c.g * f, c.b * f, 1); };
    // Lowest first, so what stands higher is drawn over what lies below it.
    std::vector<const MapBox*> boxes;
    for (const MapBox& box : map.boxes) boxes.push_back(&box);
    // Positions are box centres, hence the half height to reach the top. The stable sort keeps
    // boxes with equal tops in file order, so the data decides which is drawn over the other.
    std::stable_sort(boxes.begin(), boxes.end(), [](const MapBox* a, const MapBox* c) {
        return a->position.y + a->size.y / 2 < c->position.y + c->size.y / 2;
    });
    bool floorDrawn = false;
    for (const MapBox* box : boxes) {
        // The floor goes in once the boxes beneath it (water around a harbour) are down.
        if (!floorDrawn && box->position.y + box->size.y / 2 > -0.5f) {
            rect(0, 0, map.floorSize.x, map.floorSize.y, surfaceColor(map.floorSurface));
            floorDrawn = true;
        }
        const float height = box->position.y + box->size.y / 2;
        // Higher cover reads darker at its rim and lighter on top, so heights tell apart.
        const Color c = surfaceColor(box->surface);
        rect(box->position.x, box->position.z, box->size.x, box->size.z, shade(c, 0.6f));
        // Taking 2 / scale off the size leaves a one-pixel rim on each side; boxes of 3 pixels or
        // less are too small for that and stay dark. The top's brightness is 0.85 at height 0, 1.0
        // at 5 and stops at 1.15 from 10 upwards.
        if (box->size.x * scale > 3 && box->size.z * scale > 3)
            rect(box->position.x, box->position.z, box->size.x - 2 / scale, box->size.z - 2 / scale,
                 shade(c, std::min(1.15f, 0.85f + 0.03f * height)));
    }
    // Covers a map with no boxes, or with none reaching above -0.5, where the loop never laid the
    // floor.
    if (!floorDrawn) rect(0, 0, map.floorSize.x, map.floorSize.y, surfaceColor(map.floorSurface));
    for (const MapRamp& r : map.ramps) {
        // Rectangles here are not rotated, so a ramp turned nearer to a quarter turn swaps its
        // width and depth instead: yaw 270 leaves 90 and swaps, yaw 200 leaves 20 and does not.
        const bool across = std::fmod(std::fabs(r.yaw), 180.0f) > 45 && std::fmod(std::fabs(r.yaw), 180.0f) < 135;
        rect(r.position.x, r.position.z, across ? r.size.z : r.size.x, across ? r.size.x : r.size.z, shade(surfaceColor(r.surface), 0.8f));
    }
    for (const MapProp& p : map.props) {
        // Props carry no size in the map data, so the footprint is a square chosen by model name,
        // and the yaw is ignored.
        const float size = p.model == "container" ? 4.0f : (p.model == "barrier" || p.model == "sandbags" ? 2.2f : 1.2f);
        rect(p.position.x, p.position.z, size, size, shade(surfaceColor(p.model == "container" ? "Metal" : p.model == "sandbags" ? "Sand" : p.model == "barrier" ? "Concrete" : "Wood"), 0.7f));
    }
    // Markers go on after the cover so that it cannot hide them; where they overlap, the spawn
    // points, drawn last, win.
    for (const MapLadder& l : map.ladders) dot(l.foot.x, l.foot.z, 1.5f, Color(0.95f, 0.95f, 0.95f, 1));
    for (const MapPickup& p : map.pickups) dot(p.position.x, p.position.z, 2.2f, Color(0.98f, 0.78f, 0.15f, 1));
    for (const Vector3& s : map.team1Spawns) dot(s.x, s.z, 2.4f, Color(0.15f, 0.55f, 0.95f, 1));
    for (const Vector3& s : map.team2Spawns) dot(s.x, s.z, 2.4f, Color(0.92f, 0.22f, 0.18f, 1));
    return Texture::create(std::move(b));
}

}  // namespace bm::content::pictures
