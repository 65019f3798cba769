/*
 * Gives the object placed at a bullet hit or a grenade blast what is seen and heard of it. A
 * surface tag picks a tint for the mark quad and a list of Look values, and `emit` makes one child
 * object with a particle burst for each Look. EffectLooks, kept per App, holds the burst seed
 * counter and the mark texture and materials, which are made when first needed. A group of bursts
 * is admitted to its budget before it is filled, and the effects density scales the piece counts.
 */
#include "content/templates/EffectTemplates.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include "content/ProceduralAssets.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/App.h"
#include "platform/core/GameObject.h"
#include "platform/math/Mathf.h"
#include "platform/render/EffectBudget.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleBurst.h"
#include "platform/render/QualitySettings.h"

namespace bm::content {
namespace {

// The looks' own variation (each burst its own seed), kept off the game's random stream.
struct EffectLooks {
    // Each `emit` takes the next number, so bursts differ from one another, yet the same calls in
    // the same order get the same seeds.
    std::uint32_t nextSeed = 1;
    std::shared_ptr<Texture> markTexture;
    // Keyed by surface tag. Marks on one surface share a material until ImpactMark gives a fading
    // one its own copy.
    std::map<std::string, std::shared_ptr<Material>> marks;
};

// A round hole with a ragged, lighter rim that thins out to nothing.
std::shared_ptr<Texture> markTexture() {
    constexpr int kSize = 32;
    Bitmap b(kSize, kSize, Color32(0, 0, 0, 0));
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            // Pixel centres are mapped to -1..1 across the bitmap: x = 0 gives -0.969 and x = 31
            // gives 0.969.
            const float dx = (static_cast<float>(x) + 0.5f) / kSize * 2 - 1, dy = (static_cast<float>(y) + 0.5f) / kSize * 2 - 1;
            const float r = std::sqrt(dx * dx + dy * dy);
            const float a = std::atan2(dy, dx);
            // The radius wavers between 0.59 and 0.97. The angle is multiplied by whole numbers so
            // the outline meets itself where atan2 jumps from pi to -pi.
            const float edge = 0.78f + 0.12f * std::sin(a * 5.0f) + 0.07f * std::sin(a * 11.0f + 1.3f);
            if (r >= edge) continue;
            const float hole = r < 0.3f ? 1.0f : 0.0f;
            // Grey only, since the material's colour tints it. Outwards from the hole the rim
            // brightens from 0.55 to 0.9, and over the last 0.25 of the radius its alpha falls
            // from 0.85 to 0: at 0.125 inside the edge it is 0.425.
            const float shade = hole > 0 ? 0.12f : 0.55f + 0.35f * (r - 0.3f) / std::max(0.01f, edge - 0.3f);
            const float alpha = hole > 0 ? 1.0f : std::clamp((edge - r) / 0.25f, 0.0f, 1.0f) * 0.85f;
            const auto v = static_cast<std::uint8_t>(shade * 255);
            b.set(x, y, Color32(v, v, v, static_cast<std::uint8_t>(alpha * 255)));
        }
    auto t = Texture::create(std::move(b));
    // Repeating would let filtering mix in the opposite edge.
    t->wrapMode = TextureWrapMode::Clamp;
    return t;
}

struct SurfaceLook {
    Color mark;            // tint of the mark's rim (its hole stays dark)
    bool hasMark = true;
};

// A tag that neither this function nor impactLooks names gets no mark but still throws off the
// default dust and chips.
SurfaceLook surfaceLook(const std::string& surface) {
    if (surface == "Metal") return {Color(0.85f, 0.8f, 0.7f, 0.97f)};
    if (surface == "Wood") return {Color(0.6f, 0.42f, 0.25f, 0.97f)};
    if (surface == "Concrete" || surface == "Plaster") return {Color(0.75f, 0.74f, 0.7f, 0.97f)};
    if (surface == "Grass") return {Color(0.35f, 0.3f, 0.2f, 0.97f)};
    if (surface == "Sand") return {Color(0.6f, 0.5f, 0.35f, 0.97f)};
    if (surface == "Dirt") return {Color(0.4f, 0.3f, 0.22f, 0.97f)};
    return {Color::white(), false};  // water, flesh: no mark stays
}

int scaled(App& app, int n) {
    // The floor of 1 keeps a burst from vanishing at low density: 14 at 0.5 gives 7, while 6 at
    // 0.05 rounds to 0 and becomes 1.
    const float density = std::clamp(QualitySettings::current(app).effectsDensity, 0.05f, 1.0f);
    return std::max(1, static_cast<int>(std::lround(static_cast<float>(n) * density)));
}

// One burst's settings (see ParticleBurst); `count` is at full effects density.
struct Look {
    // Designated initializers must follow this declaration order, so moving a field breaks the
    // tables below. A new field also needs its own line in `emit`.
    const char* name;
    int count;
    float speedMin, speedMax, spread, lifetime, sizeStart, sizeEnd;
    Color colorStart, colorEnd;
    float stretch = 0, spin = 0, drag = 0, rise = 0, startRadius = 0, delay = 0;
    Vector3 gravity = Vector3(0, -9.81f, 0);
    bool stopAtSurface = false, unlit = false;
};

const Vector3 kFloat = Vector3::zero();

void emit(App& app, GameObject& parent, const Look& l) {
    GameObject& g = app.createObject(l.name, &parent);
    auto& b = g.AddComponent<ParticleBurst>();
    b.seed = app.state<EffectLooks>().nextSeed++;
    b.count = scaled(app, l.count);
    b.speedMin = l.speedMin;
    b.speedMax = l.speedMax;
    b.spread = l.spread;
    b.lifetime = l.lifetime;
    b.sizeStart = l.sizeStart;
    b.sizeEnd = l.sizeEnd;
    b.colorStart = l.colorStart;
    b.colorEnd = l.colorEnd;
    b.stretch = l.stretch;
    b.spin = l.spin;
    b.drag = l.drag;
    b.rise = l.rise;
    b.startRadius = l.startRadius;
    b.delay = l.delay;
    b.gravity = l.gravity;
    b.stopAtSurface = l.stopAtSurface;
    b.unlit = l.unlit;
}

// A puff that spreads and thins over the hit.
Look dust(Color c) {
    // Only the red, green and blue of `c` are used; its alpha gives way to a fade from 0.85 to 0.
    // Weak gravity and drag keep the puff near the hit.
    return {.name = "Dust", .count = 8, .speedMin = 0.4f, .speedMax = 1.4f, .spread = 55, .lifetime = 0.8f,
            .sizeStart = 0.07f, .sizeEnd = 0.22f, .colorStart = Color(c.r, c.g, c.b, 0.85f), .colorEnd = Color(c.r, c.g, c.b, 0),
            .spin = 90, .drag = 2.5f, .gravity = Vector3(0, -0.3f, 0)};
}
// Chips knocked off that fall back onto the surface.
Look chips(int count, Color c) {
    return {.name = "Chips", .count = count, .speedMin = 1.5f, .speedMax = 4, .spread = 60, .lifetime = 0.9f,
            .sizeStart = 0.03f, .sizeEnd = 0.03f, .colorStart = c, .colorEnd = c, .spin = 720, .stopAtSurface = true};
}

// What a bullet throws off each surface.
std::vector<Look> impactLooks(const std::string& surface) {
    if (surface == "Metal")  // few, fast, glowing streaks that fall and die quickly
        return {{.name = "Sparks", .count = 14, .speedMin = 3, .speedMax = 8, .spread = 70, .lifetime = 0.35f, .sizeStart = 0.03f,
                 .sizeEnd = 0.015f, .colorStart = Color(1.0f, 0.9f, 0.45f, 1), .colorEnd = Color(1.0f, 0.45f, 0.1f, 1),
                 .stretch = 0.9f, .unlit = true}};
    if (surface == "Wood")  // long thin pieces tumbling down, and pale dust
        return {{.name = "Splinters", .count = 10, .speedMin = 2, .speedMax = 5, .spread = 60, .lifetime = 0.9f, .sizeStart = 0.025f,
                 .sizeEnd = 0.025f, .colorStart = Color(0.78f, 0.6f, 0.38f, 1), .colorEnd = Color(0.78f, 0.6f, 0.38f, 1),
                 .stretch = 0.6f, .stopAtSurface = true},
                dust(Color(0.7f, 0.58f, 0.42f, 1))};
    // The ripple's pieces share one speed and have no gravity, so they move out together and read
    // as a ring.
    if (surface == "Water")  // a narrow column of droplets falling back, and a ring spreading flat
        return {{.name = "Splash", .count = 16, .speedMin = 2, .speedMax = 4.5f, .spread = 18, .lifetime = 0.8f, .sizeStart = 0.05f,
                 .sizeEnd = 0.03f, .colorStart = Color(0.92f, 0.97f, 1.0f, 0.95f), .colorEnd = Color(0.8f, 0.9f, 1.0f, 0.3f),
                 .stopAtSurface = true},
                {.name = "Ripple", .count = 12, .speedMin = 0.9f, .speedMax = 0.9f, .spread = 90, .lifetime = 1.0f, .sizeStart = 0.05f,
                 .sizeEnd = 0.03f, .colorStart = Color(0.95f, 1.0f, 1.0f, 0.9f), .colorEnd = Color(0.95f, 1.0f, 1.0f, 0.0f),
                 .drag = 1.2f, .gravity = kFloat, .stopAtSurface = true}};
    if (surface == kFleshTag)  // a short dark red puff off the body
        return {{.name = "Puff", .count = 10, .speedMin = 0.8f, .speedMax = 2.5f, .spread = 50, .lifetime = 0.3f, .sizeStart = 0.05f,
                 .sizeEnd = 0.12f, .colorStart = Color(0.6f, 0.05f, 0.04f, 0.95f), .colorEnd = Color(0.45f, 0.03f, 0.03f, 0.0f),
                 .drag = 3}};
    if (surface == "Concrete" || surface == "Plaster")
        return {dust(Color(0.78f, 0.77f, 0.73f, 1)), chips(6, Color(0.6f, 0.6f, 0.58f, 1))};
    if (surface == "Grass") return {dust(Color(0.55f, 0.47f, 0.33f, 1)), chips(6, Color(0.3f, 0.5f, 0.2f, 1))};
    if (surface == "Sand") return {dust(Color(0.86f, 0.76f, 0.55f, 1)), chips(5, Color(0.78f, 0.66f, 0.45f, 1))};
    // Dirt lands here, together with any tag not named above.
    return {dust(Color(0.55f, 0.44f, 0.33f, 1)), chips(6, Color(0.4f, 0.3f, 0.22f, 1))};
}

// A grenade's bright core of fire, darker flames round it, the smoke that rises as they burn
// out and the debris thrown up.
const std::vector<Look>& blastLooks() {
    // Built once, as nothing in it depends on the particular blast. Smoke is delayed by 0.25
    // seconds so the fire shows first, and the debris alone keeps the default gravity.
    static const std::vector<Look> looks = {
        {.name = "Fire", .count = 22, .speedMin = 3, .speedMax = 9, .spread = 110, .lifetime = 0.55f, .sizeStart = 0.6f, .sizeEnd = 1.3f,
         .colorStart = Color(1.0f, 0.85f, 0.35f, 1.0f), .colorEnd = Color(0.9f, 0.25f, 0.05f, 0.0f), .spin = 200, .drag = 4, .rise = 2,
         .startRadius = 0.4f, .gravity = kFloat, .unlit = true},
        {.name = "Flames", .count = 12, .speedMin = 1.5f, .speedMax = 5, .spread = 120, .lifetime = 0.7f, .sizeStart = 0.8f, .sizeEnd = 1.5f,
         .colorStart = Color(0.95f, 0.4f, 0.08f, 0.9f), .colorEnd = Color(0.5f, 0.12f, 0.03f, 0.0f), .spin = 150, .drag = 3, .rise = 3,
         .startRadius = 0.6f, .gravity = kFloat, .unlit = true},
        {.name = "Smoke", .count = 16, .speedMin = 0.8f, .speedMax = 2.5f, .spread = 100, .lifetime = 1.65f, .sizeStart = 0.4f, .sizeEnd = 1.4f,
         .colorStart = Color(0.25f, 0.24f, 0.23f, 0.9f), .colorEnd = Color(0.45f, 0.44f, 0.43f, 0.0f), .spin = 40, .drag = 1.2f, .rise = 0.8f,
         .startRadius = 0.5f, .delay = 0.25f, .gravity = kFloat},
        {.name = "Debris", .count = 14, .speedMin = 5, .speedMax = 10, .spread = 50, .lifetime = 1.8f, .sizeStart = 0.13f, .sizeEnd = 0.13f,
         .colorStart = Color(0.2f, 0.18f, 0.16f, 1), .colorEnd = Color(0.2f, 0.18f, 0.16f, 1), .spin = 600},
    };
    return looks;
}

// Starts the object's sound once it has been put where it happens.
class SoundAtStart : public Component {
public:
    void Start() override {
        if (auto* s = GetComponent<AudioSource>()) s->Play();
    }
};

}  // namespace

void addImpactEffect(App& app, GameObject& mark, const std::string& surface) {
    if (app.options().headless) return;
    const SurfaceLook look = surfaceLook(surface);
    if (look.hasMark) {
        auto& looks = app.state<EffectLooks>();
        if (!looks.markTexture) looks.markTexture = markTexture();
        // A new surface gets an empty entry here, and the reference lets the material be stored in
        // it, so later hits on that surface reuse it.
        auto& material = looks.marks[surface];
        if (!material) {
            material = Material::make(look.mark, looks.markTexture);
            material->mainTexture = looks.markTexture;
        }
        // ImpactMark finds this child by the name "Decal" to fade it, so the two must change
        // together.
        GameObject& decal = app.createObject("Decal", &mark);
        const float size = surface == "Metal" ? 0.11f : 0.16f;
        decal.transform().localScale = Vector3(size, size, size);
        // Lifted slightly along the surface normal so the quad and the surface do not fight over
        // depth.
        decal.transform().localPosition = Vector3(0, 0.004f, 0);
        decal.transform().setLocalEulerAngles(Vector3(90, 0, 0));  // the quad faces out of the surface
        auto& r = decal.AddComponent<MeshRenderer>(ProceduralAssets::of(app).quad(), material);
        r.castShadows = false;
    }
    // The burst is over within a second; its group goes then, while the mark stays.
    GameObject& pieces = app.createObject("Burst", &mark);
    // The cap on live bursts follows the density too: at 0.5 it is 16.
    EffectBudget::admit(app, "impact", pieces, scaled(app, kImpactBurstBudget));
    // The delay has to outlast the longest impact lifetime, the ripple's 1.0, or pieces would be
    // cut off.
    app.Destroy(pieces, 1.2);
    for (const Look& l : impactLooks(surface)) emit(app, pieces, l);
}

void addBlastEffect(App& app, GameObject& blast) {
    // The blast is heard from where it is, far across the map.
    auto& sound = blast.AddComponent<AudioSource>();
    // Automatic play is off because SoundAtStart does the starting.
    sound.playOnAwake = false;
    sound.clip = ProceduralAssets::of(app).sound("explosion");
    sound.spatialBlend = 1;
    sound.minDistance = 4;
    sound.maxDistance = 160;
    blast.AddComponent<SoundAtStart>();
    // The sound is set up even when headless; only the visuals are skipped.
    if (app.options().headless) return;
    GameObject& looks = app.createObject("Blast", &blast);
    // Unlike the impact cap, this one is passed unscaled, and density affects only the piece
    // counts. No timed removal is set here, so the group stays under `blast` until that goes or
    // the budget steps in.
    EffectBudget::admit(app, "blast", looks, kBlastBudget);
    for (const Look& l : blastLooks()) emit(app, looks, l);
}

}  // namespace bm::content
