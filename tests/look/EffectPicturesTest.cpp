// The effects drawn in the real window (Xvfb, Mesa's software rasteriser): real bullets hitting
// a floor of every surface and leaving their burst and their mark, a grenade's blast with its
// fire, smoke and debris, the marks fading and the budgets that keep a long fight bounded. The
// pictures are kept in $BM_SCREENSHOTS_DIR.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "content/Content.h"
#include "content/ProceduralAssets.h"
#include "content/templates/EffectTemplates.h"
#include "content/templates/ImpactMark.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/App.h"
#include "platform/core/GameObject.h"
#include "platform/physics/BoxCollider.h"
#include "platform/render/Camera.h"
#include "platform/render/EffectBudget.h"
#include "platform/render/Light.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleBurst.h"
#include "platform/render/QualitySettings.h"
#include "platform/render/ScreenCapture.h"
#include "tests/look/Pictures.h"

namespace bm::content {
namespace {

using test::keep;

constexpr int kW = 1280, kH = 720;
constexpr float kDt = 1.0f / 60.0f;
const Color kSky(0.55f, 0.7f, 0.9f, 1);

int diff(Color32 a, Color32 b) { return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b); }

class EffectPictures : public test::CloseUp {
protected:
    void SetUp() override { open(kSky, Vector3(55, -30, 0), 1.0f); }
    // A floor tile of a surface, its top at y = 0, tagged so bullets leave that surface's mark.
    void tile(const std::string& surface, Vector3 centre, Vector3 size) {
        GameObject& g = app->createObject(surface + "Tile");
        g.setTag(surface);
        g.transform().setPosition(centre - Vector3(0, size.y / 2, 0));
        g.transform().localScale = size;
        g.AddComponent<MeshRenderer>(ProceduralAssets::of(*app).cube(), ProceduralAssets::of(*app).surface(surface));
        g.AddComponent<BoxCollider>();
    }
    // A real rifle bullet fired straight down at a point of the floor.
    void fireDownAt(Vector3 at) {
        ASSERT_TRUE(app->InstantiateTemplate("Shot_AK47", at + Vector3(0, 1.5f, 0), Quaternion::LookRotation(Vector3::down(), Vector3::forward())));
    }
    Bitmap shot(int frames, float dt = kDt) {
        app->frames(frames, dt);
        return ScreenCapture::CaptureScreenshotAsImage(*app);
    }
    // Pixels of `after` that differ from `before` in a box of `half` pixels around a world point,
    // and those of them that `kind` accepts.
    struct Change {
        int changed = 0, matching = 0;
    };
    template <class Kind>
    Change change(const Bitmap& before, const Bitmap& after, Vector3 at, int half, Kind kind) const {
        Change c;
        const auto [cx, cy] = pixel(at);
        for (int y = std::max(0, cy - half); y < std::min(kH, cy + half); ++y)
            for (int x = std::max(0, cx - half); x < std::min(kW, cx + half); ++x) {
                if (diff(before.at(x, y), after.at(x, y)) <= 40) continue;
                ++c.changed;
                c.matching += kind(after.at(x, y));
            }
        return c;
    }
    int count(const char* name) {
        int n = 0;
        app->forEachObject([&](GameObject& g) {
            n += g.name() == name && !g.isDestroyed();
            return true;
        });
        return n;
    }
};

bool glowing(Color32 p) { return p.r > 220 && p.g > 120 && p.b < 140; }
bool whiteWater(Color32 p) { return p.r > 170 && p.g > 190 && p.b > 200; }
bool woodPale(Color32 p) { return p.r > p.b + 40 && p.r > 110; }
bool dusty(Color32 p) {
    const int hi = std::max({p.r, p.g, p.b}), lo = std::min({p.r, p.g, p.b});
    return hi - lo < 90 && p.r + p.g + p.b > 240;
}
bool fiery(Color32 p) { return p.r > 200 && p.g > 60 && p.b < 110; }
bool smoky(Color32 p) { return std::abs(p.r - p.g) < 18 && std::abs(p.g - p.b) < 18 && p.r < 150; }
bool any(Color32) { return true; }

TEST_F(EffectPictures, BulletsLeaveTheBurstAndMarkOfTheSurfaceTheyHit) {
    // Two rows of four tiles, one per surface, seen from the front and above.
    struct Case {
        const char* surface;
        bool (*burst)(Color32);  // what most of the burst's pixels look like
        bool mark;               // a mark stays after the burst
    };
    const Case cases[] = {{"Metal", glowing, true},  {"Wood", woodPale, true},   {"Concrete", dusty, true}, {"Plaster", dusty, true},
                          {"Water", whiteWater, false}, {"Sand", dusty, true}, {"Dirt", any, true},      {"Grass", any, true}};
    std::map<std::string, Vector3> at;
    for (int i = 0; i < 8; ++i) {
        const Vector3 centre(-2.1f + 1.4f * static_cast<float>(i % 4), 0, i < 4 ? 0.0f : 1.6f);
        tile(cases[i].surface, centre, Vector3(1.35f, 0.2f, 1.55f));
        at[cases[i].surface] = centre;
    }
    look(Vector3(0, 2.6f, -3.2f), Vector3(0, 0, 0.9f), 50);
    const Bitmap before = shot(2);
    for (const Case& c : cases) fireDownAt(at[c.surface]);
    const Bitmap during = shot(5);
    keep(during, "impacts");
    EXPECT_EQ(count("Sparks"), 1);
    EXPECT_EQ(count("Splinters"), 1);
    EXPECT_EQ(count("Splash"), 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.surface);
        const Vector3 p = at[c.surface];
        const Change burst = change(before, during, p + Vector3(0, 0.15f, 0), 90, c.burst);
        EXPECT_GT(burst.changed, 40) << "a burst shows above the hit";
        EXPECT_GT(burst.matching * 2, burst.changed) << "in the surface's colours";
    }
    // Sparks glow; nothing else does.
    EXPECT_GT(change(before, during, at["Metal"], 90, glowing).matching, 10);
    EXPECT_LT(change(before, during, at["Concrete"], 90, glowing).matching, 3);

    // The bursts are over within a second and a half; the marks stay, dark at the hole.
    const Bitmap after = shot(90);
    keep(after, "impact-marks");
    EXPECT_EQ(count("Burst"), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.surface);
        const auto [x, y] = pixel(at[c.surface]);
        const int before_ = before.at(x, y).r + before.at(x, y).g + before.at(x, y).b;
        const int now = after.at(x, y).r + after.at(x, y).g + after.at(x, y).b;
        if (c.mark)
            EXPECT_LT(now, before_ * 2 / 3) << "the bullet's hole is darker than the surface";
        else
            EXPECT_LT(std::abs(now - before_), 40) << "the water keeps no mark";
    }

    // Towards the end of their lifetime the marks fade, then they are gone.
    const auto [mx, my] = pixel(at["Concrete"]);
    const Bitmap fading = shot(27, 0.2f);  // about a second before the end
    const int faded = fading.at(mx, my).r, dark = after.at(mx, my).r, bare = before.at(mx, my).r;
    EXPECT_GT(faded, dark + (bare - dark) / 4) << "half-way through the fade the mark is lighter";
    EXPECT_LT(faded, bare - 5) << "but still there";
    shot(8, 0.2f);
    EXPECT_EQ(count("Decal"), 0);
}

TEST_F(EffectPictures, AGrenadeBlastsFireThenSmokeWithDebrisThrownUp) {
    tile("Concrete", Vector3(0, 0, 4), Vector3(30, 0.2f, 30));
    look(Vector3(0, 1.6f, -3), Vector3(0, 1.6f, 4), 55);
    const Bitmap before = shot(2);
    GameObject* blast = app->InstantiateTemplate(kExplosion, Vector3(0, 0.1f, 4));
    ASSERT_TRUE(blast);
    ASSERT_TRUE(blast->GetComponent<AudioSource>());
    EXPECT_TRUE(blast->GetComponent<AudioSource>()->clip) << "the blast has its sound";
    const Bitmap fire = shot(6);
    keep(fire, "blast-fire");
    const Vector3 centre(0, 0.9f, 4);
    const Change flames = change(before, fire, centre, 200, fiery);
    EXPECT_GT(flames.matching, 3000) << "a ball of fire";
    // Debris flies above the fire, against the sky.
    int debris = 0;
    for (int y = 0; y < pixel(Vector3(0, 2.6f, 4)).second; ++y)
        for (int x = 0; x < kW; ++x) {
            const Color32 p = fire.at(x, y);
            debris += p.r + p.g + p.b < 200;
        }
    const Bitmap smoke = shot(54);
    keep(smoke, "blast-smoke");
    const Change cloud = change(before, smoke, centre + Vector3(0, 0.6f, 0), 220, smoky);
    EXPECT_GT(cloud.matching, 4000) << "a cloud of smoke once the fire is out";
    EXPECT_LT(change(before, smoke, centre, 220, fiery).matching, flames.matching / 10);
    for (int i = 0; i < 30 && debris == 0; ++i) {
        const Bitmap b = shot(2);
        for (int y = 0; y < pixel(Vector3(0, 2.6f, 4)).second; ++y)
            for (int x = 0; x < kW; ++x) debris += b.at(x, y).r + b.at(x, y).g + b.at(x, y).b < 200;
    }
    EXPECT_GT(debris, 0) << "debris thrown up against the sky";
    // All of it is gone with the blast.
    shot(90);
    EXPECT_EQ(count("Blast"), 0);
    EXPECT_EQ(count("Smoke"), 0);
}

TEST_F(EffectPictures, BudgetsKeepTheNewestEffectsAndScaleWithTheQualityLevel) {
    tile("Concrete", Vector3(0, 0, 0), Vector3(40, 0.2f, 40));
    look(Vector3(0, 6, -8), Vector3(0, 0, 0), 50);
    struct Level {
        int level;
        int marks, bursts, pieces;  // the most of each at once, and a concrete burst's pieces
    };
    for (const Level l : {Level{0, 24, 8, 2 + 2}, Level{3, 77, 26, 6 + 5}, Level{5, 96, 32, 8 + 6}}) {
        SCOPED_TRACE(l.level);
        QualitySettings::SetQualityLevel(*app, l.level);
        std::vector<Ref<GameObject>> marks;
        for (int i = 0; i < 150; ++i)
            marks.emplace_back(app->InstantiateTemplate("Concrete", Vector3(static_cast<float>(i % 15) - 7, 0, static_cast<float>(i / 15) - 5)));
        app->frame(kDt);
        EXPECT_EQ(EffectBudget::live(*app, "mark"), l.marks);
        EXPECT_EQ(EffectBudget::live(*app, "impact"), l.bursts);
        EXPECT_FALSE(marks.front()) << "the oldest mark went first";
        EXPECT_TRUE(marks.back()) << "the newest stays";
        int pieces = 0;
        for (ParticleBurst* b : marks.back()->GetComponentsInChildren<ParticleBurst>()) pieces += b->count;
        EXPECT_EQ(pieces, l.pieces) << "pieces follow the effects density";
        for (auto& m : marks)
            if (m) app->Destroy(*m);
        app->frame(kDt);
    }
    // A row of grenades: at most six blasts are drawn at once.
    for (int i = 0; i < 10; ++i) app->InstantiateTemplate(kExplosion, Vector3(static_cast<float>(i) - 5, 0.1f, 0));
    app->frame(kDt);
    EXPECT_EQ(EffectBudget::live(*app, "blast"), kBlastBudget);
    EXPECT_EQ(count("Explosion"), 10) << "the budget takes the looks, never the blast's damage";
}

}  // namespace
}  // namespace bm::content
