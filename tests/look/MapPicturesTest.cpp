// Every map drawn in the real window (Xvfb, Mesa's software rasteriser) from its overview camera
// and from a player's eyes at a spawn point, checked for what the picture must show: a sky above
// the horizon, surfaces textured with their materials (no checkerboard left anywhere), the props
// standing on the map, and the sun's shadows. The pictures are kept in $BM_SCREENSHOTS_DIR.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <set>

#include "content/Content.h"
#include "content/MapDefinition.h"
#include "platform/core/App.h"
#include "platform/core/GameObject.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/render/Camera.h"
#include "platform/render/GltfModel.h"
#include "platform/render/Light.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/QualitySettings.h"
#include "platform/render/Renderer.h"
#include "platform/render/RenderEnvironment.h"
#include "platform/render/ScreenCapture.h"
#include "tests/fixtures/TestApp.h"
#include "tests/look/Pictures.h"

namespace bm::content {
namespace {

using test::keep;

constexpr int kW = 1280, kH = 720;

int distinctColours(const Bitmap& b) {
    std::set<std::uint32_t> seen;
    for (std::size_t i = 0; i + 3 < b.pixels.size(); i += 4) seen.insert(b.pixels[i] | b.pixels[i + 1] << 8 | b.pixels[i + 2] << 16);
    return static_cast<int>(seen.size());
}

float luminance(Color32 c) { return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b; }

// How far a pixel lies from the sky's gradient between the horizon and the zenith colours
// (with some room for the sun's glow and the haze), in 0..255 steps.
float offSky(Color32 p, const RenderEnvironment& env) {
    float best = 1e9f;
    for (int i = 0; i <= 20; ++i) {
        const Color c = Color::Lerp(env.skyHorizon, env.skyZenith, static_cast<float>(i) / 20.0f);
        const float d = std::max({std::fabs(p.r - c.r * 255), std::fabs(p.g - c.g * 255), std::fabs(p.b - c.b * 255)});
        best = std::min(best, d);
    }
    return best;
}

class MapPictures : public ::testing::Test {
protected:
    test::TempDir dir;
    std::unique_ptr<App> app;

    void SetUp() override {
        std::string why;
        app = test::windowedContentApp(dir.path(), kW, kH, &why);
        ASSERT_NE(app, nullptr) << why;
    }

    // The pictures show the world alone: the room's team choice and its round clock are hidden.
    void hideRoomScreens() {
        for (const char* name : {"Network", "Canvas", "ChatCanvas", "RewardCanvas"})
            if (GameObject* g = app->Find(name)) g->SetActive(false);
    }

    Bitmap shot() {
        app->frames(2, 1.0f / 60.0f);
        return ScreenCapture::CaptureScreenshotAsImage(*app);
    }
};

TEST_F(MapPictures, EveryMapShowsSkyMaterialsPropsAndShadowsFromAboveAndFromASpawn) {
    for (const MapDefinition& m : builtInMaps()) {
        SCOPED_TRACE(m.name);
        QualitySettings::SetQualityLevel(*app, 3);
        app->LoadSceneNow(m.name);
        hideRoomScreens();
        const Bitmap overview = shot();
        ASSERT_EQ(overview.width, kW);
        keep(overview, m.name + "-overview");

        // No checkerboard remains: every drawn surface carries a real texture or none at all.
        int textured = 0, props = 0;
        app->forEachObject([&](GameObject& g) {
            if (g.name().rfind("Prop", 0) == 0) ++props;
            if (auto* r = g.GetComponent<MeshRenderer>(); r && r->material && r->material->mainTexture) {
                ++textured;
                EXPECT_GT(distinctColours(r->material->mainTexture->image()), 64) << g.name() << " shows a flat pattern";
            }
            return true;
        });
        EXPECT_GT(textured, static_cast<int>(m.boxes.size()));
        EXPECT_EQ(props, static_cast<int>(m.props.size()));
        EXPECT_GT(distinctColours(overview), 3000) << "a shaded, textured scene, not flat blocks";

        // The sun casts shadows at this level: without them, parts of the picture get brighter.
        Light* sun = nullptr;
        for (Light* l : app->FindObjectsOfType<Light>())
            if (l->type == LightType::Directional) sun = l;
        ASSERT_TRUE(sun);
        ASSERT_NE(sun->shadows, LightShadows::None);
        sun->shadows = LightShadows::None;
        const Bitmap unshadowed = shot();
        sun->shadows = LightShadows::Soft;
        int darker = 0;
        for (int y = 0; y < kH; y += 2)
            for (int x = 0; x < kW; x += 2) darker += luminance(unshadowed.at(x, y)) - luminance(overview.at(x, y)) > 20;
        EXPECT_GT(darker, (kW / 2) * (kH / 2) / 100) << "shadowed pixels seen from above";

        // A player's view: eyes at the first blue spawn, looking over the map's middle.
        GameObject* cam = app->FindWithTag("MainCamera");
        ASSERT_TRUE(cam);
        const Vector3 eye = m.team1Spawns.front() + Vector3(0, 1.7f, 0);
        Vector3 ahead = Vector3(0, eye.y, 0) - eye;
        ahead.y = 0;
        cam->transform().setPosition(eye);
        cam->transform().setRotation(Quaternion::Euler(-8, std::atan2(ahead.x, ahead.z) * 57.2958f, 0));
        const Bitmap player = shot();
        keep(player, m.name + "-player");

        const RenderEnvironment& env = RenderEnvironment::of(*app);
        ASSERT_TRUE(env.sky);
        int skyPixels = 0, topPixels = 0;
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < kW; x += 4) {
                ++topPixels;
                skyPixels += offSky(player.at(x, y), env) < 40;
            }
        EXPECT_GT(skyPixels, topPixels * 3 / 4) << "the sky fills the top of a player's view";
        EXPECT_GT(distinctColours(player), 3000);

    }
}

TEST_F(MapPictures, TheFastestLevelDrawsNoShadowsAndDropsFarObjects) {
    const MapDefinition& m = builtInMaps().front();
    QualitySettings::SetQualityLevel(*app, 3);
    app->LoadSceneNow(m.name);
    shot();
    auto* renderer = app->system<Renderer>();
    ASSERT_TRUE(renderer);
    const int goodCalls = renderer->stats().sceneDrawCalls;
    QualitySettings::SetQualityLevel(*app, 0);
    shot();
    const int fastCalls = renderer->stats().sceneDrawCalls;
    // No shadow pass, and the far side of the map is left to the haze.
    EXPECT_LT(fastCalls, goodCalls / 2 + 1) << goodCalls << " vs " << fastCalls;
}

}  // namespace
}  // namespace bm::content
