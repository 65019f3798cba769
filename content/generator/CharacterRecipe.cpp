/*
 * Builds a low-poly human figure as three skinned meshes that all carry the same skeleton.
 * makeCharacter() fills a Builder each for uniform, skin and gear: tube, box and dome add geometry
 * through vertex(), which keeps positions, joints and weights in step, and triangle(), which sets
 * the winding. finish() then moves the result into a SkinData together with the bones of kBones,
 * so a bone index means the same in every part. bonePath() and boneIndex() read names back from
 * such a SkinData.
 */
#include "content/generator/CharacterRecipe.h"

#include <cmath>
#include <utility>

namespace bm::art {
namespace {

constexpr float kPi = 3.14159265f;

struct BoneSpec {
    const char* name;
    int parent;
    Vector3 at;  // model space at bind time
};

// Arms hang at the sides, legs straight: the rest pose every clip is keyed against.
const BoneSpec kBones[] = {
    {"Hips", -1, {0, 0.95f, 0}},          // 0
    {"Spine", 0, {0, 1.10f, 0}},          // 1
    {"Chest", 1, {0, 1.35f, 0}},          // 2
    {"Neck", 2, {0, 1.54f, 0}},           // 3
    {"HeadBone", 3, {0, 1.62f, 0}},       // 4
    {"ShoulderL", 2, {-0.27f, 1.49f, 0}}, // 5
    {"ElbowL", 5, {-0.29f, 1.21f, 0}},    // 6
    {"HandL", 6, {-0.29f, 0.96f, 0}},     // 7
    {"ShoulderR", 2, {0.27f, 1.49f, 0}},  // 8
    {"ElbowR", 8, {0.29f, 1.21f, 0}},     // 9
    {"HandR", 9, {0.29f, 0.96f, 0}},      // 10
    {"LegL", 0, {-0.1f, 0.9f, 0}},        // 11
    {"KneeL", 11, {-0.1f, 0.49f, 0}},     // 12
    {"FootL", 12, {-0.1f, 0.09f, 0}},     // 13
    {"LegR", 0, {0.1f, 0.9f, 0}},         // 14
    {"KneeR", 14, {0.1f, 0.49f, 0}},      // 15
    {"FootR", 15, {0.1f, 0.09f, 0}},      // 16
};
// The values are indices into kBones, so both lists must keep the same order. A bone inserted in
// the middle also moves the parent numbers of the rows after it.
enum Bone : std::uint8_t {
    Hips, Spine, Chest, Neck, Head, ShoulderL, ElbowL, HandL, ShoulderR, ElbowR, HandR,
    LegL, KneeL, FootL, LegR, KneeR, FootR
};

// Up to two bone influences.
struct Influence {
    // When only this is given, b stays bone 0 with weight 0, so the vertex follows `a` alone.
    std::uint8_t a;
    std::uint8_t b = 0;
    float wb = 0;  // the weight of b; a takes the rest
};

// One cross-section of a tube: an ellipse and the bones that move it. tube() expects the rings
// sorted by `along`, and at least one of them, because it reads the first and the last for the
// caps.
struct Ring {
    float along;  // 0..1 from the tube's start to its end
    float rx, rz;
    Influence bones;
};

// Collects one skinned mesh. joints and weights run parallel to mesh->vertices, so vertices must
// be added through vertex() and not to the mesh directly.
class Builder {
public:
    std::shared_ptr<Mesh> mesh = std::make_shared<Mesh>();
    std::vector<std::array<std::uint8_t, 4>> joints;
    std::vector<std::array<float, 4>> weights;

    std::uint32_t vertex(Vector3 p, Vector3 n, Influence in) {
        mesh->vertices.push_back(p);
        mesh->normals.push_back(n);
        mesh->uv.push_back(Vector2(p.x + p.z, p.y));
        // Four slots are filled although two are used. The weights add up to 1: a wb of 0.7 gives
        // 0.3, 0.7, 0 and 0.
        joints.push_back({in.a, in.b, 0, 0});
        weights.push_back({1.0f - in.wb, in.wb, 0, 0});
        return static_cast<std::uint32_t>(mesh->vertices.size() - 1);
    }
    // A triangle facing `outward` (front faces clockwise seen from the front).
    void triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c, Vector3 outward) {
        const auto& v = mesh->vertices;
        // Only the sign counts, so `outward` may have any length. Swapping b and c reverses the
        // turn, which lets callers pass the corners in either order.
        if (Vector3::Dot(Vector3::Cross(v[b] - v[a], v[c] - v[a]), outward) < 0) std::swap(b, c);
        mesh->triangles.insert(mesh->triangles.end(), {a, b, c});
    }

    // A smooth tube of `sides` faces from `from` to `to` through the rings, closed at both ends.
    void tube(Vector3 from, Vector3 to, const std::vector<Ring>& rings, int sides = 8) {
        // `from` and `to` must be different points, or the tube has no direction.
        const Vector3 axis = (to - from).normalized();
        // The helper direction must not be parallel to the axis, or the cross product would
        // vanish. Nearly upright tubes therefore take right instead of up.
        Vector3 side = std::fabs(axis.y) > 0.9f ? Vector3::right() : Vector3::up();
        const Vector3 u = Vector3::Cross(axis, side).normalized();  // across, the rx direction
        const Vector3 w = Vector3::Cross(u, axis).normalized();     // the rz direction
        std::vector<std::uint32_t> first;
        std::vector<std::vector<std::uint32_t>> ids;
        for (const Ring& r : rings) {
            const Vector3 c = Vector3::Lerp(from, to, r.along);
            std::vector<std::uint32_t> row;
            for (int i = 0; i < sides; ++i) {
                const float a = 2 * kPi * static_cast<float>(i) / static_cast<float>(sides);
                const Vector3 off = u * (std::cos(a) * r.rx) + w * (std::sin(a) * r.rz);
                // The normal of an ellipse doesn't point straight away from the centre, so the
                // parts are divided by the radii instead of multiplied. With radii 0.2 and 0.1 at
                // 45 degrees the offset leans 2:1 towards u and the normal 2:1 towards w. The
                // lower limit prevents a division by zero where a ring shrinks to a point.
                const Vector3 n = (u * (std::cos(a) / std::max(r.rx, 1e-3f)) + w * (std::sin(a) / std::max(r.rz, 1e-3f))).normalized();
                row.push_back(vertex(c + off, n, r.bones));
            }
            ids.push_back(std::move(row));
        }
        for (std::size_t k = 0; k + 1 < ids.size(); ++k)
            for (int i = 0; i < sides; ++i) {
                // The last column joins the first through the modulo. Neighbouring faces use the
                // same ring vertices, which makes the shading smooth.
                const auto j = static_cast<std::size_t>((i + 1) % sides), ii = static_cast<std::size_t>(i);
                const Vector3 mid = Vector3::Lerp(from, to, (rings[k].along + rings[k + 1].along) / 2);
                // Measured from the axis halfway between the two rings, so it points to the
                // outside of the wall.
                const Vector3 out = mesh->vertices[ids[k][ii]] - mid;
                triangle(ids[k][ii], ids[k][j], ids[k + 1][j], out);
                triangle(ids[k][ii], ids[k + 1][j], ids[k + 1][ii], out);
            }
        // Flat caps.
        for (std::size_t end : {std::size_t{0}, ids.size() - 1}) {
            const Ring& r = rings[end];
            const Vector3 c = Vector3::Lerp(from, to, r.along);
            const Vector3 out = end == 0 ? -axis : axis;
            std::vector<std::uint32_t> cap;
            // vertex() takes the position by value, so it doesn't matter that the array being read
            // from grows during the call.
            for (std::uint32_t id : ids[end]) cap.push_back(vertex(mesh->vertices[id], out, r.bones));
            const std::uint32_t centre = vertex(c, out, r.bones);
            for (std::size_t i = 0; i < cap.size(); ++i) triangle(centre, cap[i], cap[(i + 1) % cap.size()], out);
        }
    }

    // A flat-shaded box on one bone.
    void box(Vector3 centre, Vector3 size, Influence in) {
        // All vertices get the same influence, so the box moves as one piece. Each face has its
        // own four vertices for flat normals.
        const Vector3 h = size / 2.0f;
        auto at = [&](float x, float y, float z) { return centre + Vector3(x * h.x, y * h.y, z * h.z); };
        auto face = [&](Vector3 a, Vector3 b, Vector3 c, Vector3 d, Vector3 n) {
            const std::uint32_t ia = vertex(a, n, in), ib = vertex(b, n, in), ic = vertex(c, n, in), id = vertex(d, n, in);
            triangle(ia, ib, ic, n);
            triangle(ia, ic, id, n);
        };
        face(at(-1, -1, 1), at(-1, 1, 1), at(1, 1, 1), at(1, -1, 1), Vector3::forward());
        face(at(1, -1, -1), at(1, 1, -1), at(-1, 1, -1), at(-1, -1, -1), Vector3::back());
        face(at(1, -1, 1), at(1, 1, 1), at(1, 1, -1), at(1, -1, -1), Vector3::right());
        face(at(-1, -1, -1), at(-1, 1, -1), at(-1, 1, 1), at(-1, -1, 1), Vector3::left());
        face(at(-1, 1, -1), at(1, 1, -1), at(1, 1, 1), at(-1, 1, 1), Vector3::up());
        face(at(-1, -1, 1), at(1, -1, 1), at(1, -1, -1), at(-1, -1, -1), Vector3::down());
    }

    // A smooth ellipsoid on one bone, between the latitudes lat0..lat1 (-90 the bottom, 90 the top).
    void dome(Vector3 centre, Vector3 radii, float lat0, float lat1, Influence in, int lon = 10, int lat = 5) {
        std::vector<std::vector<std::uint32_t>> ids;
        for (int j = 0; j <= lat; ++j) {
            // The rows split the range evenly and are turned into radians here: 0 to 90 in four
            // steps gives 0, 22.5, 45, 67.5 and 90 degrees.
            const float phi = (lat0 + (lat1 - lat0) * static_cast<float>(j) / static_cast<float>(lat)) * kPi / 180;
            std::vector<std::uint32_t> row;
            for (int i = 0; i < lon; ++i) {
                const float th = 2 * kPi * static_cast<float>(i) / static_cast<float>(lon);
                const Vector3 d(std::cos(phi) * std::cos(th), std::sin(phi), std::cos(phi) * std::sin(th));
                const Vector3 p = centre + Vector3(d.x * radii.x, d.y * radii.y, d.z * radii.z);
                // Dividing by the radii gives the true normal of an ellipsoid, as in tube(). No
                // radius may be zero.
                const Vector3 n = Vector3(d.x / radii.x, d.y / radii.y, d.z / radii.z).normalized();
                row.push_back(vertex(p, n, in));
            }
            ids.push_back(std::move(row));
        }
        for (int j = 0; j < lat; ++j)
            for (int i = 0; i < lon; ++i) {
                const auto a = static_cast<std::size_t>(i), b = static_cast<std::size_t>((i + 1) % lon);
                const auto r0 = static_cast<std::size_t>(j), r1 = static_cast<std::size_t>(j + 1);
                const Vector3 out = mesh->vertices[ids[r0][a]] - centre;
                triangle(ids[r0][a], ids[r0][b], ids[r1][b], out);
                triangle(ids[r0][a], ids[r1][b], ids[r1][a], out);
            }
        // Close the open rims with flat caps (a full ellipsoid's poles close on themselves).
        for (int end : {0, lat}) {
            const float deg = end == 0 ? lat0 : lat1;
            // A rim at a pole has shrunk to a point and needs no cap. The head, from -90 to 90,
            // gets none, and the helmet, from 0 to 90, gets one at its lower edge.
            if (std::fabs(std::fabs(deg) - 90) < 1e-3f) continue;
            const Vector3 n = end == 0 ? Vector3::down() : Vector3::up();
            // The height of the rim above the centre: 0 for latitude 0, and half of radii.y for 30
            // degrees.
            const Vector3 c = centre + Vector3(0, std::sin(deg * kPi / 180) * radii.y, 0);
            std::vector<std::uint32_t> cap;
            for (std::uint32_t id : ids[static_cast<std::size_t>(end)]) cap.push_back(vertex(mesh->vertices[id], n, in));
            const std::uint32_t ci = vertex(c, n, in);
            for (std::size_t i = 0; i < cap.size(); ++i) triangle(ci, cap[i], cap[(i + 1) % cap.size()], n);
        }
    }

    // Call this once, when all geometry is in: the joints and weights are moved out, and the mesh
    // is from then on shared with the returned part.
    CharacterPart finish(std::string name) {
        auto skin = std::make_shared<SkinData>();
        skin->bindMesh = mesh;
        skin->joints = std::move(joints);
        skin->weights = std::move(weights);
        for (const BoneSpec& b : kBones) {
            skin->boneNames.emplace_back(b.name);
            skin->parents.push_back(b.parent);
            // The bind poses are pure translations in model space, so the opposite translation is
            // the exact inverse. The two cancel at rest and the mesh stays as it was built.
            skin->bindPoses.push_back(Matrix4x4::Translate(b.at));
            skin->inverseBindPoses.push_back(Matrix4x4::Translate(-b.at));
        }
        return {std::move(name), std::move(skin)};
    }
};

Vector3 at(Bone b) { return kBones[b].at; }

Influence one(Bone b) { return {b}; }
// `wb` belongs to the second bone: mix(Hips, Spine, 0.5f) splits evenly, and 0.7 favours the
// second.
Influence mix(Bone a, Bone b, float wb) { return {a, b, wb}; }

// The two sleeve tubes meet at the elbow with the same radius and the same even blend of shoulder
// and elbow, so they stay joined when the arm bends. The first ring also follows the chest, which
// ties the sleeve to the torso.
void arm(Builder& uniform, Builder& skin, Bone shoulder, Bone elbow, Bone hand) {
    const Vector3 s = at(shoulder) + Vector3(0, 0.04f, 0), e = at(elbow), h = at(hand);
    uniform.tube(s, e, {{0, 0.075f, 0.075f, mix(Chest, shoulder, 0.6f)},
                        {0.25f, 0.07f, 0.07f, one(shoulder)},
                        {0.85f, 0.06f, 0.06f, one(shoulder)},
                        {1.0f, 0.058f, 0.058f, mix(shoulder, elbow, 0.5f)}});
    uniform.tube(e, h + Vector3(0, 0.03f, 0), {{0, 0.058f, 0.058f, mix(shoulder, elbow, 0.5f)},
                                              {0.2f, 0.055f, 0.055f, one(elbow)},
                                              {1.0f, 0.045f, 0.045f, one(elbow)}});
    skin.box(h + Vector3(0, -0.06f, 0.01f), {0.07f, 0.11f, 0.09f}, one(hand));
}

// Works like arm(), with the knee as the shared joint and the top ring following Hips by 0.3. The
// boot reaches from 0.085 m behind the ankle to 0.185 m in front of it.
void leg(Builder& gear, Bone hip, Bone knee, Bone foot) {
    const Vector3 p = at(hip) + Vector3(0, 0.04f, 0), k = at(knee), f = at(foot);
    gear.tube(p, k, {{0, 0.1f, 0.1f, mix(Hips, hip, 0.7f)},
                     {0.2f, 0.095f, 0.095f, one(hip)},
                     {0.85f, 0.075f, 0.08f, one(hip)},
                     {1.0f, 0.072f, 0.078f, mix(hip, knee, 0.5f)}});
    gear.tube(k, f, {{0, 0.072f, 0.078f, mix(hip, knee, 0.5f)},
                     {0.2f, 0.07f, 0.075f, one(knee)},
                     {1.0f, 0.055f, 0.06f, one(knee)}});
    // The boot, longer forward than back.
    gear.box(f + Vector3(0, -0.035f, 0.05f), {0.12f, 0.12f, 0.27f}, one(foot));
}

}  // namespace

std::vector<CharacterPart> makeCharacter() {
    // In the torso tube below, `along` is a fraction of the 0.7 m between its ends. The ring at
    // 0.68 lies at y = 1.356, next to the chest bone at 1.35, which is why it blends spine and
    // chest.
    Builder uniform, skin, gear;
    // Torso from the hips to the shoulders, bending at the spine and the chest.
    uniform.tube({0, 0.88f, 0}, {0, 1.58f, 0},
                 {{0.0f, 0.17f, 0.12f, one(Hips)},
                  {0.2f, 0.165f, 0.12f, mix(Hips, Spine, 0.5f)},
                  {0.43f, 0.18f, 0.13f, one(Spine)},
                  {0.68f, 0.23f, 0.145f, mix(Spine, Chest, 0.7f)},
                  {0.9f, 0.24f, 0.14f, one(Chest)},
                  {1.0f, 0.17f, 0.11f, one(Chest)}},
                 10);
    // A chest rig in the gear colour so the front reads differently from the back.
    gear.box({0, 1.3f, 0.14f}, {0.28f, 0.22f, 0.08f}, mix(Spine, Chest, 0.7f));
    gear.tube({0, 0.86f, 0}, {0, 0.96f, 0}, {{0, 0.18f, 0.13f, one(Hips)}, {1, 0.18f, 0.13f, one(Hips)}}, 10);  // belt
    // The neck starts at y = 1.5, inside the torso tube that ends at 1.58, so the two overlap
    // where they meet. Its rings pass from chest to neck to head, which spreads a turn of the head
    // over its length.
    skin.tube({0, 1.5f, 0}, {0, 1.68f, 0}, {{0, 0.065f, 0.065f, one(Chest)}, {0.5f, 0.06f, 0.06f, one(Neck)},
                                           {1, 0.06f, 0.06f, mix(Neck, Head, 0.8f)}});
    // Head and helmet.
    const Vector3 headCentre = at(Head) + Vector3(0, 0.12f, 0.01f);
    skin.dome(headCentre, {0.11f, 0.13f, 0.12f}, -90, 90, one(Head));
    // Half an ellipsoid raised by 0.02 m: its top is 0.14 m above headCentre and the head's is
    // 0.13 m, so the helmet covers it.
    uniform.dome(headCentre + Vector3(0, 0.02f, -0.005f), {0.13f, 0.12f, 0.14f}, 0, 90, one(Head), 12, 4);
    uniform.tube(headCentre + Vector3(0, 0.02f, 0), headCentre + Vector3(0, 0.035f, 0),
                 {{0, 0.14f, 0.155f, one(Head)}, {1, 0.14f, 0.155f, one(Head)}}, 12);  // the helmet's rim
    // Both sides use the same code; left and right come from the sign of x in kBones.
    arm(uniform, skin, ShoulderL, ElbowL, HandL);
    arm(uniform, skin, ShoulderR, ElbowR, HandR);
    leg(gear, LegL, KneeL, FootL);
    leg(gear, LegR, KneeR, FootR);
    // The trousers' seat joins the legs under the belt.
    gear.tube({0, 0.8f, 0}, {0, 0.9f, 0}, {{0, 0.15f, 0.11f, one(Hips)}, {1, 0.17f, 0.12f, one(Hips)}}, 10);
    return {uniform.finish("Uniform"), skin.finish("Skin"), gear.finish("Gear")};
}

// Walks up from the bone to the root and puts each name in front, so HandL gives
// Hips/Spine/Chest/ShoulderL/ElbowL/HandL. `bone` must be a valid index, and the parents must lead
// to a negative one for the walk to end.
std::string bonePath(const SkinData& skin, std::size_t bone) {
    std::string path;
    for (int b = static_cast<int>(bone); b >= 0; b = skin.parents[static_cast<std::size_t>(b)])
        path = path.empty() ? skin.boneNames[static_cast<std::size_t>(b)] : skin.boneNames[static_cast<std::size_t>(b)] + "/" + path;
    return path;
}

// Compares whole names and returns -1 if none matches. It goes by the strings in the table, so the
// head is found as HeadBone.
int boneIndex(const SkinData& skin, const std::string& name) {
    for (std::size_t i = 0; i < skin.boneNames.size(); ++i)
        if (skin.boneNames[i] == name) return static_cast<int>(i);
    return -1;
}

}  // namespace bm::art
