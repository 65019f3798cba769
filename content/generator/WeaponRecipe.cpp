/*
 * Builds the low-poly model of a weapon from boxes and tubes. makeWeapon picks a builder by the
 * weapon's name, then by its kind; the builder opens named parts on a Gun, adds shapes to each,
 * sets the motion of those that move, and ends with the muzzle and, for weapons that eject cases,
 * the port. Builders give every position in the weapon's own space, and Gun moves the shapes so
 * that each mesh lies around its part's pivot. Parts are finished one at a time, because they
 * share one growing vector.
 */
#include "content/generator/WeaponRecipe.h"

namespace bm::art {
namespace {

// The materials are shared by the builders, so a change here shows on several weapons: kOlive, for
// one, serves the AWP as well as the launchers.
const PartMaterial kSteel{"steel", Color(0.32f, 0.33f, 0.35f, 1), "metal", 0.8f, 0.35f};
const PartMaterial kBlack{"gun black", Color(0.1f, 0.1f, 0.11f, 1), "", 0.3f, 0.6f};
const PartMaterial kPolymer{"polymer", Color(0.16f, 0.16f, 0.15f, 1), "", 0, 0.8f};
const PartMaterial kTan{"tan", Color(0.62f, 0.52f, 0.36f, 1), "", 0, 0.8f};
const PartMaterial kWood{"walnut", Color(0.55f, 0.32f, 0.16f, 1), "wood", 0, 0.7f};
const PartMaterial kOlive{"olive", Color(0.3f, 0.34f, 0.2f, 1), "", 0, 0.8f};
const PartMaterial kGlass{"lens", Color(0.2f, 0.35f, 0.5f, 1), "", 0.2f, 0.1f};

class Gun {
public:
    WeaponRecipe r;
    explicit Gun(std::string name) { r.name = std::move(name); }

    // A part of boxes and prisms given in the weapon's space; the mesh is kept around `pivot`.
    WeaponPart& part(const std::string& name, const PartMaterial& m, Vector3 pivot = Vector3::zero()) {
        WeaponPart p;
        p.piece = {name, m, std::make_shared<Mesh>()};
        p.pivot = pivot;
        r.parts.push_back(std::move(p));
        // The reference points into r.parts and may dangle as soon as the next part() makes the
        // vector grow. Add a part's shapes and set its motion before opening another.
        return r.parts.back();
    }
    // Taking the pivot off lets callers think in weapon space: a centre equal to the pivot, as
    // with the rifle's bolt, ends up at the mesh's origin.
    static void box(WeaponPart& p, Vector3 centre, Vector3 size) { appendBox(*p.piece.mesh, centre - p.pivot, size, 4); }
    // A round tube along z from z0 to z1.
    static void tube(WeaponPart& p, Vector3 axis, float radius, float z0, float z1, int sides = 8) {
        // The prism gets a mesh of its own so that the turn and shift below leave alone the shapes
        // the part already has. Only x and y of `axis` count; the place along z comes from z0.
        Mesh m;
        appendPrism(m, Vector3::zero(), radius, z1 - z0, sides, 4);
        // The prism stands along y: lay it along z.
        for (Vector3& v : m.vertices) v = Vector3(v.x, -v.z, v.y) + Vector3(axis.x, axis.y, z0) - p.pivot;
        // Normals are directions, so they take the same turn as the vertices but not the shift.
        for (Vector3& n : m.normals) n = Vector3(n.x, -n.z, n.y);
        // Read before the vertices are appended: the prism's indices count from zero, so in a part
        // that already holds 24 vertices its index 0 has to become 24.
        const auto base = static_cast<std::uint32_t>(p.piece.mesh->vertices.size());
        Mesh& out = *p.piece.mesh;
        out.vertices.insert(out.vertices.end(), m.vertices.begin(), m.vertices.end());
        out.normals.insert(out.normals.end(), m.normals.begin(), m.normals.end());
        out.uv.insert(out.uv.end(), m.uv.begin(), m.uv.end());
        // Swapping y and z mirrors the winding: flip each triangle back.
        for (std::size_t i = 0; i + 2 < m.triangles.size(); i += 3)
            out.triangles.insert(out.triangles.end(), {base + m.triangles[i], base + m.triangles[i + 2], base + m.triangles[i + 1]});
    }
};

// A rifle: receiver, barrel, handguard, stock, grip, magazine and a charging bolt.
WeaponRecipe rifle(const std::string& name, const PartMaterial& furniture, float barrel, bool curvedMag, bool scope,
                   float magLength = 0.16f) {
    Gun g(name);
    auto& body = g.part("Receiver", kBlack);
    Gun::box(body, {0, 0.01f, 0.08f}, {0.06f, 0.09f, 0.36f});   // receiver
    Gun::box(body, {0, 0.07f, 0.12f}, {0.03f, 0.03f, 0.22f});   // top rail
    auto& fore = g.part("Handguard", furniture);
    // Neighbouring boxes overlap by a centimetre to leave no gap: the receiver ends at z 0.08 +
    // 0.18 = 0.26 and the handguard starts at 0.38 - 0.13 = 0.25.
    Gun::box(fore, {0, 0.005f, 0.38f}, {0.065f, 0.075f, 0.26f});
    auto& stock = g.part("Stock", furniture);
    Gun::box(stock, {0, -0.01f, -0.2f}, {0.05f, 0.1f, 0.22f});
    Gun::box(stock, {0, -0.03f, -0.32f}, {0.055f, 0.15f, 0.04f});
    Gun::box(stock, {0, -0.08f, 0.0f}, {0.04f, 0.1f, 0.05f});   // grip
    auto& barrelPart = g.part("Barrel", kSteel);
    // `barrel` is the length beyond z 0.5, just inside the handguard's end at 0.51; 0.2 puts the
    // muzzle at 0.7. It should stay above 0.05, since the brake takes the last 5 cm and would
    // otherwise start behind the barrel.
    Gun::tube(barrelPart, {0, 0.02f, 0}, 0.014f, 0.5f, 0.5f + barrel);
    Gun::tube(barrelPart, {0, 0.02f, 0}, 0.02f, 0.5f + barrel - 0.05f, 0.5f + barrel);  // muzzle brake
    if (scope) {
        auto& s = g.part("Scope", kBlack);
        Gun::tube(s, {0, 0.115f, 0}, 0.03f, 0.0f, 0.28f, 10);
        Gun::box(s, {0, 0.09f, 0.08f}, {0.02f, 0.03f, 0.02f});
        Gun::box(s, {0, 0.09f, 0.2f}, {0.02f, 0.03f, 0.02f});
        auto& lens = g.part("Lens", kGlass);
        // A disc 5 mm thick on the scope's front end. It is a separate part because a part has a
        // single material.
        Gun::tube(lens, {0, 0.115f, 0}, 0.026f, 0.28f, 0.285f, 10);
    } else {
        auto& sight = g.part("Sights", kBlack);
        Gun::box(sight, {0, 0.1f, -0.02f}, {0.03f, 0.03f, 0.03f});
        Gun::box(sight, {0, 0.075f, 0.47f}, {0.01f, 0.05f, 0.01f});
    }
    // The magazine comes out downwards and a little forward, turning as it drops.
    auto& mag = g.part("Magazine", curvedMag ? kSteel : kPolymer, {0, -0.035f, 0.16f});
    // The pivot's height, -0.035, is the receiver's underside (0.01 - 0.045), and the box hangs
    // from it: a length of 0.16 reaches from -0.035 down to -0.195.
    Gun::box(mag, {0, -0.035f - magLength / 2, curvedMag ? 0.18f : 0.16f}, {0.04f, magLength, 0.07f});
    // The curve is a second box, 4 cm further forward, whose top lies 5 mm inside the first one's
    // bottom.
    if (curvedMag) Gun::box(mag, {0, -0.035f - magLength - 0.03f, 0.22f}, {0.04f, 0.07f, 0.07f});
    mag.motion = PartMotion::Reload;
    mag.travel = {0, -0.22f, 0.03f};
    mag.turn = {-15, 0, 0};
    // Shares of the reload, not seconds: in a reload of 2 s the magazine moves between 0.2 s and
    // 1.6 s.
    mag.from = 0.1f;
    mag.to = 0.8f;
    auto& bolt = g.part("Bolt", kSteel, {0.035f, 0.03f, 0.06f});
    Gun::box(bolt, {0.035f, 0.03f, 0.06f}, {0.02f, 0.02f, 0.08f});
    bolt.motion = PartMotion::Cycle;
    bolt.travel = {0, 0, -0.07f};
    g.r.muzzle = {0, 0.02f, 0.5f + barrel};
    g.r.ejectPort = {0.04f, 0.03f, 0.1f};
    g.r.ejectsCases = true;
    return g.r;
}

WeaponRecipe pistol(const std::string& name) {
    Gun g(name);
    auto& frame = g.part("Receiver", kSteel);
    Gun::box(frame, {0, -0.01f, 0.08f}, {0.04f, 0.04f, 0.2f});
    auto& grip = g.part("Grip", kPolymer);
    Gun::box(grip, {0, -0.08f, 0.0f}, {0.04f, 0.13f, 0.06f});
    // The slide runs back over the frame with each shot.
    auto& slide = g.part("Slide", kSteel, {0, 0.03f, 0.09f});
    Gun::box(slide, {0, 0.03f, 0.09f}, {0.045f, 0.045f, 0.24f});
    // The front sight belongs to the slide's part so that it travels with it.
    Gun::box(slide, {0, 0.06f, 0.2f}, {0.008f, 0.015f, 0.01f});
    slide.motion = PartMotion::Cycle;
    slide.travel = {0, 0, -0.06f};
    auto& mag = g.part("Magazine", kBlack, {0, -0.1f, 0.0f});
    // Narrower than the grip and only 5 mm lower (-0.15 against -0.145), so the magazine is almost
    // hidden until it drops.
    Gun::box(mag, {0, -0.12f, 0.0f}, {0.03f, 0.06f, 0.045f});
    mag.motion = PartMotion::Reload;
    mag.travel = {0, -0.2f, 0};
    mag.from = 0.1f;
    mag.to = 0.8f;
    auto& barrel = g.part("Barrel", kBlack);
    // The barrel starts where the slide ends, at z 0.21, and is not part of it, so it stays in
    // place when the slide runs back.
    Gun::tube(barrel, {0, 0.03f, 0}, 0.01f, 0.21f, 0.225f);
    g.r.muzzle = {0, 0.03f, 0.23f};
    g.r.ejectPort = {0.03f, 0.04f, 0.1f};
    g.r.ejectsCases = true;
    return g.r;
}

// A pump or drum shotgun; with `bore` of a grenade's size, the pump-action grenade launcher.
WeaponRecipe shotgun(const std::string& name, bool drum, float bore = 0.02f, const PartMaterial& furniture = kWood) {
    Gun g(name);
    auto& body = g.part("Receiver", kBlack);
    Gun::box(body, {0, 0.01f, 0.06f}, {0.06f, 0.08f, 0.3f});
    // `bore` is a radius and also decides the look: the default 0.02 gives a steel barrel, the
    // grenade launcher's 0.038 an olive one.
    auto& barrel = g.part("Barrel", bore > 0.03f ? kOlive : kSteel);
    Gun::tube(barrel, {0, 0.03f, 0}, bore, 0.2f, 0.78f);
    auto& stock = g.part("Stock", drum ? kPolymer : furniture);
    Gun::box(stock, {0, -0.02f, -0.2f}, {0.05f, 0.1f, 0.24f});
    Gun::box(stock, {0, -0.08f, 0.0f}, {0.04f, 0.1f, 0.05f});
    if (drum) {
        auto& mag = g.part("Magazine", kPolymer, {0, -0.04f, 0.16f});
        // The drum's top, at -0.1 + 0.08 = -0.02, reaches 1 cm into the receiver, whose underside
        // is at -0.03.
        Gun::tube(mag, {0, -0.1f, 0}, 0.08f, 0.12f, 0.22f, 12);
        mag.motion = PartMotion::Reload;
        mag.travel = {0, -0.25f, 0.02f};
        mag.from = 0.1f;
        mag.to = 0.8f;
        auto& bolt = g.part("Bolt", kSteel, {0.035f, 0.03f, 0.05f});
        Gun::box(bolt, {0.035f, 0.03f, 0.05f}, {0.02f, 0.02f, 0.06f});
        bolt.motion = PartMotion::Cycle;
        bolt.travel = {0, 0, -0.06f};
    } else {
        auto& tube = g.part("Tube", kSteel);
        Gun::tube(tube, {0, -0.015f, 0}, 0.016f, 0.2f, 0.7f);
        // The pump racks back after each shot and during the reload.
        auto& pump = g.part("Pump", furniture, {0, -0.015f, 0.42f});
        Gun::box(pump, {0, -0.015f, 0.42f}, {0.055f, 0.055f, 0.16f});
        pump.motion = PartMotion::Cycle;
        pump.travel = {0, 0, -0.1f};
        // The pump waits for the first 30% of the shot's time before it starts to move.
        pump.from = 0.3f;
        pump.to = 0.9f;
        // Reloading, a shell after another comes up from the loading port under the receiver.
        auto& shell = g.part("Shell", PartMaterial{"shell", Color(0.7f, 0.12f, 0.1f, 1), "", 0, 0.6f}, {0, -0.02f, 0.08f});
        Gun::tube(shell, {0, -0.02f, 0}, 0.012f, 0.05f, 0.11f, 6);
        shell.motion = PartMotion::Reload;
        shell.travel = {0.02f, -0.09f, -0.04f};
        shell.turn = {0, 0, 30};
        shell.from = 0.1f;
        shell.to = 0.9f;
    }
    g.r.muzzle = {0, 0.03f, 0.78f};
    g.r.ejectPort = {0.04f, 0.02f, 0.08f};
    g.r.ejectsCases = true;
    return g.r;
}

WeaponRecipe launcher(const std::string& name, bool tube) {
    Gun g(name);
    if (tube) {
        // A shoulder-fired tube with its warhead in front.
        auto& body = g.part("Receiver", kOlive);
        Gun::tube(body, {0, 0.02f, 0}, 0.05f, -0.45f, 0.55f, 10);
        auto& grip = g.part("Grip", kBlack);
        Gun::box(grip, {0, -0.07f, 0.0f}, {0.04f, 0.1f, 0.05f});
        Gun::box(grip, {0, -0.07f, 0.22f}, {0.04f, 0.1f, 0.05f});
        auto& sight = g.part("Sights", kBlack);
        Gun::box(sight, {-0.06f, 0.08f, 0.1f}, {0.03f, 0.05f, 0.08f});
        // Nothing on this launcher moves and ejectsCases stays false, so the muzzle is all that is
        // left to set.
        g.r.muzzle = {0, 0.02f, 0.6f};
        return g.r;
    }
    // A break-action launcher: the barrel tips down on its hinge to load.
    auto& body = g.part("Receiver", kWood);
    Gun::box(body, {0, -0.02f, -0.14f}, {0.055f, 0.1f, 0.3f});
    Gun::box(body, {0, -0.08f, 0.02f}, {0.04f, 0.1f, 0.05f});
    auto& hinge = g.part("Hinge", kSteel);
    Gun::box(hinge, {0, -0.015f, 0.04f}, {0.07f, 0.03f, 0.04f});
    auto& sight = g.part("Sights", kBlack);
    Gun::box(sight, {0, 0.06f, 0.02f}, {0.04f, 0.05f, 0.015f});
    auto& barrel = g.part("Barrel", kOlive, {0, -0.01f, 0.05f});
    // The barrel begins at the pivot's z, 0.05, so it turns about its rear end; at 35 degrees its
    // far end, 0.45 away, swings by about 0.26. The small box after it is a sight that tips along
    // with it.
    Gun::tube(barrel, {0, 0.03f, 0}, 0.04f, 0.05f, 0.5f, 10);
    Gun::box(barrel, {0, 0.08f, 0.4f}, {0.01f, 0.03f, 0.01f});
    barrel.motion = PartMotion::Reload;
    barrel.turn = {35, 0, 0};
    barrel.from = 0.05f;
    barrel.to = 0.85f;
    g.r.muzzle = {0, 0.03f, 0.5f};
    return g.r;
}

WeaponRecipe knife(const std::string& name) {
    Gun g(name);
    auto& blade = g.part("Blade", kSteel);
    Gun::box(blade, {0, 0.0f, 0.17f}, {0.006f, 0.04f, 0.2f});
    // The tip is half as tall as the blade and level with its upper edge, both ending at y 0.02.
    Gun::box(blade, {0, 0.01f, 0.28f}, {0.006f, 0.02f, 0.03f});
    auto& guard = g.part("Guard", kBlack);
    Gun::box(guard, {0, 0, 0.065f}, {0.02f, 0.07f, 0.012f});
    auto& handle = g.part("Handle", kPolymer);
    Gun::box(handle, {0, 0, 0.0f}, {0.025f, 0.03f, 0.12f});
    g.r.muzzle = {0, 0, 0.3f};
    return g.r;
}

}  // namespace

// Names are tested before kinds, which is how the DAO gets its drum even if its kind is SHOTGUN.
// Matches are exact, and no input fails.
WeaponRecipe makeWeapon(const std::string& name, const std::string& kind, bool sniper) {
    if (name == "AK47") return rifle(name, kWood, 0.2f, true, false);
    if (name == "M4V1") return rifle(name, kSteel, 0.16f, false, false);
    if (name == "MK16") return rifle(name, kTan, 0.18f, false, false);
    if (name == "SR25") return rifle(name, kBlack, 0.3f, false, true, 0.11f);
    if (name == "AWP") return rifle(name, kOlive, 0.4f, false, true, 0.08f);
    if (name == "DEAGLE") return pistol(name);
    if (name == "DAO") return shotgun(name, true);
    if (name == "RPG") return launcher(name, true);
    if (name == "M79") return launcher(name, false);
    if (kind == "SHOTGUN") return shotgun(name, false);
    if (kind == "GRENADE_LAUNCHER") return shotgun(name, false, 0.038f, kOlive);
    if (kind == "KNIFE") return knife(name);
    // Other kinds, MACHINE_GUN among them, end here as a rifle. `sniper` counts only on this line:
    // it lengthens the barrel and swaps the sights for a scope.
    return rifle(name, kPolymer, sniper ? 0.35f : 0.18f, false, sniper);
}

}  // namespace bm::art
