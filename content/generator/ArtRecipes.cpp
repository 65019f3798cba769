/*
 * Builds the props and the tiling textures from code alone. A model function such as crate() makes
 * parts with empty meshes, and the append helpers add vertices, flat normals, texture coordinates
 * and triangles to them; a helper indexes only the vertices it has just added, so pieces can be
 * combined freely. A texture is a function from (u, v) to a colour, kept in the painters() table,
 * and paint() evaluates it once per pixel. makeModel and makeTexture pick a recipe by name. Sizes
 * and noise seeds are constants, which is why results repeat.
 */
#include "content/generator/ArtRecipes.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <functional>

#include "content/generator/Synth.h"

namespace bm::art {
namespace {

// A quad whose front faces `outward`, with texture coordinates in metres times uvScale.
void appendFace(Mesh& mesh, Vector3 a, Vector3 b, Vector3 c, Vector3 d, Vector3 outward, float uvScale) {
    // The corners must follow each other round the quad, in either direction. If they turn the
    // wrong way for `outward`, swapping b and d reverses the turn and keeps a first. Only the sign
    // of the product counts, so `outward` needs no unit length and may be a rough direction.
    if (Vector3::Dot(Vector3::Cross(b - a, c - a), outward) < 0) std::swap(b, d);
    // Read before the push, so the indices below refer to this quad. Its vertices are not shared
    // with neighbouring faces, which is what keeps the shading flat.
    const auto base = static_cast<std::uint32_t>(mesh.vertices.size());
    const Vector3 n = Vector3::Cross(b - a, c - a).normalized();
    // Lengths of the sides a-b and a-d after a possible swap. With uvScale 0.5 a side of 2 m spans
    // exactly one repeat of the texture.
    const float l1 = (b - a).magnitude() * uvScale, l2 = (d - a).magnitude() * uvScale;
    for (Vector3 v : {a, b, c, d}) {
        mesh.vertices.push_back(v);
        mesh.normals.push_back(n);
    }
    for (Vector2 t : {Vector2{0, 0}, Vector2{0, l1}, Vector2{l2, l1}, Vector2{l2, 0}}) mesh.uv.push_back(t);
    for (std::uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) mesh.triangles.push_back(base + i);
}

// Follows the winding rule of appendFace, with b and c as the pair to swap. Texture coordinates
// come from the position, so triangles that meet at a point agree on the texture there.
void appendTriangle(Mesh& mesh, Vector3 a, Vector3 b, Vector3 c, Vector3 outward, float uvScale) {
    if (Vector3::Dot(Vector3::Cross(b - a, c - a), outward) < 0) std::swap(b, c);
    const auto base = static_cast<std::uint32_t>(mesh.vertices.size());
    const Vector3 n = Vector3::Cross(b - a, c - a).normalized();
    for (Vector3 v : {a, b, c}) {
        mesh.vertices.push_back(v);
        mesh.normals.push_back(n);
        mesh.uv.push_back(Vector2(v.x + v.z, v.y) * uvScale);
    }
    for (std::uint32_t i : {0u, 1u, 2u}) mesh.triangles.push_back(base + i);
}

// A prism whose cross-section is the polygon `outline` (x, y in the model's x-y plane), `depth`
// long along z, centred on z = 0.
void appendExtrusion(Mesh& mesh, const std::vector<Vector2>& outline, float depth, Vector3 offset, float uvScale) {
    // Makes one side quad and two end triangles per edge of the outline. The mean of the corners
    // must see every edge from inside, as the end caps are fans around it and the side faces are
    // turned away from it. A small inward bend is fine: the barrier's profile has one, and its
    // mean (0, 0.32) still sees all edges.
    const float hz = depth / 2;
    Vector2 mid = Vector2::zero();
    for (Vector2 p : outline) mid += p;
    mid = mid / static_cast<float>(outline.size());
    for (std::size_t i = 0; i < outline.size(); ++i) {
        // The modulo joins the last corner to the first, so the outline must not repeat its first
        // point at the end.
        Vector2 p = outline[i], q = outline[(i + 1) % outline.size()];
        Vector2 edgeMid = (p + q) / 2.0f - mid;
        Vector3 out(edgeMid.x, edgeMid.y, 0);
        appendFace(mesh, offset + Vector3(p.x, p.y, -hz), offset + Vector3(q.x, q.y, -hz), offset + Vector3(q.x, q.y, hz),
                   offset + Vector3(p.x, p.y, hz), out, uvScale);
        // z also serves as the outward direction of the cap, negative at one end and positive at
        // the other, so depth must be greater than zero.
        for (float z : {-hz, hz})
            appendTriangle(mesh, offset + Vector3(mid.x, mid.y, z), offset + Vector3(p.x, p.y, z), offset + Vector3(q.x, q.y, z),
                           Vector3(0, 0, z), uvScale);
    }
}

std::shared_ptr<Mesh> newMesh() { return std::make_shared<Mesh>(); }

// Each call makes a new mesh, so parts never share geometry. Copies of a ModelPart do share their
// mesh pointer, so recipes can fill the local parts and put copies of them into m.parts at the
// end.
ModelPart part(std::string name, PartMaterial material) { return {std::move(name), std::move(material), newMesh()}; }

// The shared palette: muted naturals with a few strong accents.
const PartMaterial kWood{"Wood", Color(0.78f, 0.6f, 0.42f, 1), "wood", 0, 0.85f};
// The last two numbers are metallic and roughness. Both woods name the same texture and differ in
// the colour it is combined with.
const PartMaterial kDarkWood{"DarkWood", Color(0.5f, 0.36f, 0.24f, 1), "wood", 0, 0.9f};
const PartMaterial kConcrete{"Concrete", Color(0.86f, 0.85f, 0.82f, 1), "concrete", 0, 0.95f};
const PartMaterial kSteel{"Steel", Color(0.62f, 0.65f, 0.68f, 1), "metal", 0.8f, 0.4f};
const PartMaterial kRedPaint{"RedPaint", Color(0.72f, 0.2f, 0.14f, 1), "metal", 0.3f, 0.6f};
const PartMaterial kBluePaint{"BluePaint", Color(0.18f, 0.36f, 0.6f, 1), "metal", 0.3f, 0.6f};
const PartMaterial kOrangePaint{"OrangePaint", Color(0.88f, 0.5f, 0.15f, 1), "metal", 0.3f, 0.6f};
const PartMaterial kCanvas{"Canvas", Color(0.95f, 0.88f, 0.7f, 1), "sand", 0, 1.0f};
const PartMaterial kStripe{"Stripe", Color(0.95f, 0.82f, 0.2f, 1), "", 0, 0.7f};

ModelRecipe crate() {
    ModelRecipe m{"crate", {}};
    ModelPart body = part("Body", kWood), frame = part("Frame", kDarkWood);
    // The faces lie 0.58 m from the centre, inside the battens, whose outer sides reach 0.6 + 0.05
    // = 0.65 m.
    appendBox(*body.mesh, {0, 0.6f, 0}, {1.16f, 1.16f, 1.16f});
    // Edge battens: twelve beams a little proud of the faces.
    const float h = 0.6f, e = 0.6f, t = 0.1f;
    // a and b run through the four sign pairs. Each pair places one beam along y, one along x and
    // one along z, which makes 4 x 3 = 12.
    for (float a : {-e, e})
        for (float b : {-e, e}) {
            appendBox(*frame.mesh, {a, h, b}, {t, 1.2f, t});
            appendBox(*frame.mesh, {0, h + a, b}, {1.2f, t, t});
            appendBox(*frame.mesh, {a, h + b, 0}, {t, t, 1.2f});
        }
    // A diagonal brace on two faces.
    for (float z : {-e, e})
        for (int i = 0; i < 5; ++i) {
            // s takes -0.4, -0.2, 0, 0.2 and 0.4 and is added to both x and the height, so five
            // short blocks climb across the face as a diagonal.
            float s = -0.4f + 0.2f * static_cast<float>(i);
            appendBox(*frame.mesh, {s, h + s, z}, {0.22f, 0.12f, 0.06f});
        }
    m.parts = {body, frame};
    return m;
}

ModelRecipe barrel() {
    ModelRecipe m{"barrel", {}};
    ModelPart body = part("Body", kBluePaint), bands = part("Bands", kSteel);
    appendPrism(*body.mesh, {0, 0, 0}, 0.4f, 1.2f, 10);
    // The bands have ten sides like the body, so their corners line up and the larger radius stays
    // outside it all the way round.
    for (float y : {0.02f, 0.38f, 0.8f, 1.16f}) appendPrism(*bands.mesh, {0, y, 0}, 0.42f, 0.05f, 10);
    appendPrism(*bands.mesh, {0.2f, 1.2f, 0}, 0.06f, 0.03f, 6);  // the bung
    m.parts = {body, bands};
    return m;
}

ModelRecipe sandbags() {
    ModelRecipe m{"sandbags", {}};
    ModelPart bags = part("Bags", kCanvas);
    // Three courses of bags, each course shifted by half a bag, in a 2.4 m wall 0.6 m deep.
    for (int row = 0; row < 3; ++row) {
        // The outline below reaches from -0.1 to 0.12 around this height, so the first course
        // spans 0.03 to 0.25 and the second starts at 0.27.
        const float y = 0.13f + 0.24f * static_cast<float>(row);
        const float shift = (row % 2) ? 0.3f : 0.0f;
        for (int i = 0; i < 4; ++i) {
            float x = -0.9f + 0.6f * static_cast<float>(i) + shift;
            // In the shifted course x is -0.6, 0, 0.6 and 1.2. The last bag would stick out of the
            // wall, so that course has three bags instead of four.
            if (x > 1.0f) continue;
            std::vector<Vector2> outline = {{-0.28f, -0.1f}, {0.28f, -0.1f}, {0.3f, 0.02f}, {0.24f, 0.12f},
                                            {-0.24f, 0.12f}, {-0.3f, 0.02f}};
            appendExtrusion(*bags.mesh, outline, 0.55f, {x, y, 0}, 1.0f);
        }
    }
    m.parts = {bags};
    return m;
}

ModelRecipe container() {
    ModelRecipe m{"container", {}};
    ModelPart shell = part("Shell", kRedPaint), ribs = part("Ribs", kRedPaint), frame = part("Frame", kSteel);
    // part() was given a copy of kRedPaint, so this renames the shell's material alone and the
    // ribs keep RedPaint.
    shell.material.name = "ContainerRed";
    const float L = 6.0f, W = 2.4f, H = 2.6f;
    // Half the usual texture scale, so the picture repeats every 2 m on this large shape. The
    // shell is 0.1 m smaller than L, H and W, which sets it 0.05 m behind the frame.
    appendBox(*shell.mesh, {0, H / 2, 0}, {L - 0.1f, H - 0.1f, W - 0.1f}, 0.5f);
    // Corrugation: vertical ribs along both long sides.
    for (float x = -L / 2 + 0.3f; x < L / 2 - 0.2f; x += 0.3f)
        for (float z : {-W / 2 + 0.02f, W / 2 - 0.02f}) appendBox(*ribs.mesh, {x, H / 2, z}, {0.12f, H - 0.3f, 0.08f}, 0.5f);
    // Posts 0.16 m thick with their centres 0.08 m inside the limits, so the outer faces lie
    // exactly on L and W. The rails below do the same for H and W.
    for (float x : {-L / 2 + 0.08f, L / 2 - 0.08f})
        for (float z : {-W / 2 + 0.08f, W / 2 - 0.08f}) appendBox(*frame.mesh, {x, H / 2, z}, {0.16f, H, 0.16f});
    for (float y : {0.08f, H - 0.08f})
        for (float z : {-W / 2 + 0.08f, W / 2 - 0.08f}) appendBox(*frame.mesh, {0, y, z}, {L, 0.16f, 0.16f});
    // Door bars on the front end.
    for (float z : {-0.5f, -0.2f, 0.2f, 0.5f}) appendBox(*frame.mesh, {L / 2 + 0.02f, H / 2, z}, {0.06f, H - 0.4f, 0.05f});
    m.parts = {shell, ribs, frame};
    return m;
}

ModelRecipe barrier() {
    ModelRecipe m{"barrier", {}};
    ModelPart body = part("Body", kConcrete), stripe = part("Stripe", kStripe);
    // The road barrier's profile: a wide foot narrowing to a flat top, 2 m long.
    std::vector<Vector2> profile = {{-0.3f, 0}, {0.3f, 0}, {0.3f, 0.08f}, {0.14f, 0.3f}, {0.09f, 0.9f},
                                    {-0.09f, 0.9f}, {-0.14f, 0.3f}, {-0.3f, 0.08f}};
    std::vector<Vector2> turned;
    for (Vector2 p : profile) turned.push_back(p);
    appendExtrusion(*body.mesh, turned, 2.0f, {0, 0, 0}, 1.0f);
    appendBox(*stripe.mesh, {0, 0.7f, 0}, {0.2f, 0.08f, 1.96f});
    // The barrier stands along z; turn it to lie along x as the other props do.
    for (ModelPart* p : {&body, &stripe}) {
        // A quarter turn about y: the end at z = 1 moves to x = 1. It is a rotation and not a
        // mirror image, so the triangles keep their winding, and the normals must take the same
        // turn.
        for (Vector3& v : p->mesh->vertices) v = Vector3(v.z, v.y, -v.x);
        for (Vector3& n : p->mesh->normals) n = Vector3(n.z, n.y, -n.x);
    }
    m.parts = {body, stripe};
    return m;
}

ModelRecipe pallet() {
    ModelRecipe m{"pallet", {}};
    ModelPart wood = part("Boards", kWood), load = part("Load", kOrangePaint);
    // Both layers use the same offsets, the second 0.75 m higher.
    for (int layer = 0; layer < 2; ++layer) {
        float y = 0.75f * static_cast<float>(layer);
        for (float z : {-0.5f, 0.0f, 0.5f}) appendBox(*wood.mesh, {0, y + 0.05f, z}, {1.2f, 0.1f, 0.12f});
        // The bound sits a little above 0.5 so that the fifth board is included: x is -0.5, -0.25,
        // 0, 0.25 and 0.5.
        for (float x = -0.5f; x <= 0.51f; x += 0.25f) appendBox(*wood.mesh, {x, y + 0.13f, 0}, {0.2f, 0.04f, 1.1f});
        // Stacked boxes on each pallet.
        appendBox(*load.mesh, {-0.28f, y + 0.43f, -0.25f}, {0.55f, 0.55f, 0.5f});
        appendBox(*load.mesh, {0.28f, y + 0.43f, -0.25f}, {0.55f, 0.55f, 0.5f});
        appendBox(*load.mesh, {0, y + 0.43f, 0.28f}, {1.1f, 0.55f, 0.5f});
    }
    m.parts = {wood, load};
    return m;
}

// ---- textures --------------------------------------------------------------------------------

// Value noise that tiles with period `period` cells.
struct TileNoise {
    // The only state: lattice values are hashed from the seed and the grid position, so nothing is
    // stored and equal seeds give equal noise.
    std::uint32_t seed;
    float lattice(int x, int y, int period) const {
        // % keeps the sign of its left side in C++, so -1 % 8 is -1; adding the period and taking
        // % again gives 7. This wrap is what makes opposite edges of a tile meet.
        x = ((x % period) + period) % period;
        y = ((y % period) + period) % period;
        std::uint32_t h = seed ^ (static_cast<std::uint32_t>(x) * 374761393u) ^ (static_cast<std::uint32_t>(y) * 668265263u);
        h = (h ^ (h >> 13)) * 1274126177u;
        // Keeps the low 24 bits, which a float holds exactly, and divides by their largest value,
        // so the result covers 0 to 1 with both ends included.
        return static_cast<float>(h & 0xffffff) / 16777215.0f;
    }
    // u, v in 0..1 across the texture.
    float value(float u, float v, int period) const {
        float x = u * static_cast<float>(period), y = v * static_cast<float>(period);
        int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
        float fx = x - static_cast<float>(x0), fy = y - static_cast<float>(y0);
        // Smooths the fractions so that the slope is zero at the cell borders and no creases show:
        // 0.25 becomes 0.0625 x 2.5 = 0.15625.
        fx = fx * fx * (3 - 2 * fx);
        fy = fy * fy * (3 - 2 * fy);
        float a = lattice(x0, y0, period), b = lattice(x0 + 1, y0, period);
        float c = lattice(x0, y0 + 1, period), d = lattice(x0 + 1, y0 + 1, period);
        // Blends the two rows along x, then between the rows along y. The result stays between the
        // four corner values.
        return (a + (b - a) * fx) + ((c + (d - c) * fx) - (a + (b - a) * fx)) * fy;
    }
    float fbm(float u, float v, int period, int octaves) const {
        float sum = 0, amp = 0.5f, norm = 0;
        for (int o = 0; o < octaves; ++o) {
            // Each octave doubles the period and halves the weight, and whole multiples of the
            // period still wrap at the same edge. Period 8 with 5 octaves uses grids of 8, 16, 32,
            // 64 and 128 cells with weights that add up to 0.96875; dividing by that sum brings
            // the result back to 0..1. At least one octave is needed, or the sum is zero.
            sum += amp * value(u, v, period << o);
            norm += amp;
            amp *= 0.5f;
        }
        return sum / norm;
    }
};

// f may be above 1 and push a channel out of range; paint() clamps the result.
Color shade(Color base, float f) { return Color(base.r * f, base.g * f, base.b * f, 1); }

using Painter = std::function<Color(float u, float v)>;

Bitmap paint(int size, const Painter& p) {
    Bitmap b(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Samples at pixel centres: at size 16, u runs from 0.03125 to 0.96875. The painters
            // therefore never see exactly 0 or 1.
            Color c = p((static_cast<float>(x) + 0.5f) / static_cast<float>(size), (static_cast<float>(y) + 0.5f) / static_cast<float>(size));
            b.set(x, y, Color32(Color(std::clamp(c.r, 0.0f, 1.0f), std::clamp(c.g, 0.0f, 1.0f), std::clamp(c.b, 0.0f, 1.0f), 1)));
        }
    return b;
}

// The table is built on the first call and shared afterwards. A map keeps its keys sorted, so
// textureNames() lists them alphabetically and not in the order written here.
const std::map<std::string, Painter>& painters() {
    static const std::map<std::string, Painter> table = {
        {"concrete", [](float u, float v) {
             TileNoise n{101};
             float grain = n.fbm(u, v, 8, 5);
             // The threshold keeps only the peaks of a fine noise, which turn into scattered dark
             // spots.
             float pits = n.value(u, v, 64) > 0.92f ? 0.8f : 1.0f;
             // Formwork seams every half tile.
             float seam = (std::fabs(std::fmod(u * 2, 1.0f) - 0.5f) > 0.49f || std::fabs(std::fmod(v * 2, 1.0f) - 0.5f) > 0.49f) ? 0.82f : 1.0f;
             // The factors multiply, so a pit on a seam is darkened twice: 0.8 x 0.82 = 0.656.
             return shade(Color(0.66f, 0.65f, 0.62f, 1), (0.82f + 0.3f * grain) * pits * seam);
         }},
        {"metal", [](float u, float v) {
             TileNoise n{202};
             // u is squeezed to a twentieth, so the noise changes slowly along u and fast along v,
             // which draws it out into streaks.
             float brushed = n.fbm(u * 0.05f, v, 32, 3);
             float panel = (std::fmod(u * 2, 1.0f) < 0.012f || std::fmod(v * 2, 1.0f) < 0.012f) ? 0.6f : 1.0f;
             // Distance from a point 0.06 inside the corner of each half-tile panel. The limit
             // 0.0004 is 0.02 squared, so a rivet has a radius of 0.02 panels.
             float du = std::fmod(u * 2, 1.0f) - 0.06f, dv = std::fmod(v * 2, 1.0f) - 0.06f;
             float rivet = (du * du + dv * dv < 0.0004f) ? 1.25f : 1.0f;
             return shade(Color(0.58f, 0.6f, 0.63f, 1), (0.85f + 0.25f * brushed) * panel * rivet);
         }},
        {"wood", [](float u, float v) {
             TileNoise n{303};
             const int planks = 4;
             // v stays below 1 because of the pixel centres, so plank is 0 to 3.
             int plank = static_cast<int>(v * planks);
             // Shifts each plank along its length, so the rings of neighbouring boards don't line
             // up.
             float along = u + 0.37f * static_cast<float>(plank);
             float ring = 0.5f + 0.5f * std::sin(kTwoPi * (along * 3 + 2.5f * n.fbm(along, v, 4, 3)) * 2);
             float grain = n.fbm(u * 0.25f, v * 4, 16, 3);
             float gap = std::fmod(v * planks, 1.0f) < 0.04f ? 0.45f : 1.0f;
             // One lattice value per plank gives each board its own brightness, from 0.9 to 1.02.
             float tone = 0.9f + 0.12f * n.lattice(plank, 3, 64);
             return shade(Color(0.62f, 0.45f, 0.28f, 1), (0.78f + 0.15f * ring + 0.15f * grain) * gap * tone);
         }},
        {"water", [](float u, float v) {
             TileNoise n{404};
             // One noise shifts the input of another, which bends the shapes.
             float w = n.fbm(u + 0.3f * n.value(u, v, 4), v, 4, 4);
             // The high power leaves only narrow crests: a sine of 0.9 falls to about 0.28 and one
             // of 0.5 to about 0.0002. max() has to come first, because an even power would turn
             // the troughs into crests too.
             float crest = std::pow(std::max(0.0f, std::sin(kTwoPi * (v * 6 + w * 2))), 12.0f);
             return Color(0.12f + 0.1f * w + 0.5f * crest, 0.3f + 0.15f * w + 0.5f * crest, 0.42f + 0.12f * w + 0.45f * crest, 1);
         }},
        {"grass", [](float u, float v) {
             TileNoise n{505};
             float patch = n.fbm(u, v, 4, 3);
             float blades = n.value(u, v, 128);
             float dry = n.fbm(u, v, 8, 2);
             // More red where `dry` is high moves the green towards yellow.
             Color green(0.3f + 0.15f * dry, 0.52f + 0.1f * patch, 0.2f, 1);
             return shade(green, 0.75f + 0.35f * blades);
         }},
        {"sand", [](float u, float v) {
             TileNoise n{606};
             // Eight is a whole number of ripples per tile, so the wave meets itself at the edge;
             // the noise bends it in between.
             float ripple = 0.5f + 0.5f * std::sin(kTwoPi * (v * 8 + 0.6f * n.fbm(u, v, 4, 3)));
             float grain = n.value(u, v, 128);
             return shade(Color(0.86f, 0.76f, 0.55f, 1), 0.86f + 0.08f * ripple + 0.1f * grain);
         }},
        {"dirt", [](float u, float v) {
             TileNoise n{707};
             float clods = n.fbm(u, v, 8, 5);
             float stones = n.value(u, v, 32) > 0.88f ? 1.2f : 1.0f;
             return shade(Color(0.5f, 0.4f, 0.3f, 1), (0.7f + 0.45f * clods) * stones);
         }},
        {"plaster", [](float u, float v) {
             TileNoise n{808};
             float mottled = n.fbm(u, v, 4, 5);
             float course = std::fmod(v * 8, 1.0f) < 0.03f ? 0.85f : 1.0f;  // a faint brick course line
             return shade(Color(0.85f, 0.8f, 0.7f, 1), (0.88f + 0.16f * mottled) * course);
         }},
    };
    return table;
}

}  // namespace

// `at` turns three signs into a corner: c + (-h.x, h.y, h.z) for at(-1, 1, 1). Six separate quads
// give 24 vertices and 36 indices.
void appendBox(Mesh& mesh, Vector3 c, Vector3 s, float uvScale) {
    const Vector3 h = s / 2.0f;
    auto at = [&](float x, float y, float z) { return c + Vector3(x * h.x, y * h.y, z * h.z); };
    appendFace(mesh, at(-1, -1, 1), at(-1, 1, 1), at(1, 1, 1), at(1, -1, 1), Vector3::forward(), uvScale);
    appendFace(mesh, at(1, -1, -1), at(1, 1, -1), at(-1, 1, -1), at(-1, -1, -1), Vector3::back(), uvScale);
    appendFace(mesh, at(1, -1, 1), at(1, 1, 1), at(1, 1, -1), at(1, -1, -1), Vector3::right(), uvScale);
    appendFace(mesh, at(-1, -1, -1), at(-1, 1, -1), at(-1, 1, 1), at(-1, -1, 1), Vector3::left(), uvScale);
    appendFace(mesh, at(-1, 1, -1), at(1, 1, -1), at(1, 1, 1), at(-1, 1, 1), Vector3::up(), uvScale);
    appendFace(mesh, at(-1, -1, 1), at(1, -1, 1), at(1, -1, -1), at(-1, -1, -1), Vector3::down(), uvScale);
}

// `foot` is the centre of the bottom, while appendBox takes the middle of its box. Fewer than
// three sides are raised to three, the smallest closed shape.
void appendPrism(Mesh& mesh, Vector3 foot, float radius, float height, int sides, float uvScale) {
    sides = std::max(3, sides);
    // ring(sides, y) has gone a full turn and lands on ring(0, y) up to rounding, so the loop can
    // use i + 1 without a modulo.
    auto ring = [&](int i, float y) {
        float a = kTwoPi * static_cast<float>(i) / static_cast<float>(sides);
        return foot + Vector3(std::cos(a) * radius, y, std::sin(a) * radius);
    };
    const Vector3 top = foot + Vector3(0, height, 0);
    for (int i = 0; i < sides; ++i) {
        Vector3 a = ring(i, 0), b = ring(i + 1, 0), c = ring(i + 1, height), d = ring(i, height);
        // Points from the axis through the middle of the side. Subtracting `foot` keeps it right
        // for prisms that stand away from the origin, such as the barrel's bung.
        Vector3 out = (a + b) / 2.0f - foot;
        out.y = 0;
        appendFace(mesh, a, d, c, b, out, uvScale);
        appendTriangle(mesh, top, d, c, Vector3::up(), uvScale);
        appendTriangle(mesh, foot, a, b, Vector3::down(), uvScale);
    }
}

const std::vector<std::string>& modelNames() {
    static const std::vector<std::string> names = {"crate", "barrel", "sandbags", "container", "barrier", "pallet"};
    return names;
}

// The names must match those in modelNames(), so a new prop has to be added in both places.
ModelRecipe makeModel(const std::string& name) {
    if (name == "crate") return crate();
    if (name == "barrel") return barrel();
    if (name == "sandbags") return sandbags();
    if (name == "container") return container();
    if (name == "barrier") return barrier();
    if (name == "pallet") return pallet();
    return {name, {}};
}

const std::vector<std::string>& textureNames() {
    static const std::vector<std::string> names = [] {
        // Taken from the table itself, so a new painter appears here without a second edit.
        std::vector<std::string> out;
        for (const auto& [name, p] : painters()) out.push_back(name);
        return out;
    }();
    return names;
}

Bitmap makeTexture(const std::string& name, int size) {
    auto it = painters().find(name);
    // size & (size - 1) is zero just for powers of two: 64 & 63 is 0, but 96 & 95 is 64. A bad
    // size gives the same empty bitmap as an unknown name.
    if (it == painters().end() || size < 16 || size > 1024 || (size & (size - 1)) != 0) return {};
    return paint(size, it->second);
}

}  // namespace bm::art
