// Frame time of a map as a player sees it, at each quality level: 1280 x 720 in a real window
// (run under Xvfb with Mesa's llvmpipe), the camera at a spawn point looking over the map, sixteen
// soldiers of the two teams in view running, aiming or firing (skinned anew every frame), and four
// blinking point lights for the muzzle flashes of a fire fight, and the fight's effects: a bullet
// hit on one of the surfaces every frame (a rifleman's rate for four of them) and a grenade's blast
// every second and a half, each with its mark, burst, fire, smoke and debris, within the effect
// budgets. Arguments: the map's index in the data and the level. With BM_SCREENSHOTS_DIR set, the
// last frame of each case is written there as "<map> <level>.png".
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "content/Content.h"
#include "content/MapDefinition.h"
#include "content/ProceduralAssets.h"
#include "content/templates/CharacterModel.h"
#include "match/CharacterAnimation.h"
#include "platform/anim/Animation.h"
#include "platform/anim/AnimationMixer.h"
#include "platform/core/App.h"
#include "platform/core/GameObject.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/QualitySettings.h"
#include "platform/render/Renderer.h"

namespace bm {
namespace {

// A muzzle flash that blinks at a rifle's rate.
class Blink : public Component {
public:
    float phase = 0;
    void Update() override {
        phase += 1.0f / 60.0f;
        if (auto* l = GetComponent<Light>()) l->intensity = std::fmod(phase, 0.1f) < 0.04f ? 2.0f : 0.0f;
    }
};

// Bullet hits at the rate of four riflemen firing, on the surfaces in turn, spread over the ground
// between the camera and the middle of the map, and a grenade now and then.
class FireFight : public Component {
public:
    Vector3 from, to;
    int frame = 0;
    void Update() override {
        const auto& surfaces = content::surfaceTags();
        const float t = 0.2f + 0.6f * static_cast<float>((frame * 7) % 23) / 23.0f;
        const float side = static_cast<float>((frame * 5) % 11) - 5.0f;
        Vector3 at = from + (to - from) * t + Vector3(side, 0, side * 0.5f);
        at.y = 0.05f;
        app().InstantiateTemplate(surfaces[static_cast<std::size_t>(frame) % surfaces.size()], at, Quaternion::identity());
        if (frame % 90 == 0) app().InstantiateTemplate(content::kExplosion, at + Vector3(0, 0.1f, 0), Quaternion::identity());
        ++frame;
    }
};

double processCpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

struct MapView {
    std::unique_ptr<App> app;
    Renderer* renderer = nullptr;
};

MapView open(int mapIndex, int level) {
    MapView v;
    AppOptions o;
    o.headless = false;
    o.screenWidth = 1280;
    o.screenHeight = 720;
    o.profileDir = std::filesystem::temp_directory_path() / "brakmoor-bench-maps";
    v.app = std::make_unique<App>(o);
    App& app = *v.app;
    RenderOptions ro;
    ro.width = 1280;
    ro.height = 720;
    v.renderer = installRenderer(app, ro);
    if (!v.renderer) return v;
    installPhysics(app);
    content::registerContent(app);
    QualitySettings::SetQualityLevel(app, level);
    const content::MapDefinition& map = content::builtInMaps()[static_cast<std::size_t>(mapIndex)];
    app.LoadSceneNow(map.name);
    for (const char* name : {"Network", "Canvas", "ChatCanvas", "RewardCanvas"})
        if (GameObject* g = app.Find(name)) g->SetActive(false);
    GameObject* cam = app.FindWithTag("MainCamera");
    const Vector3 eye = map.team1Spawns.front() + Vector3(0, 1.7f, 0);
    cam->transform().setPosition(eye);
    const Vector3 ahead = Vector3(-eye.x, 0, -eye.z);
    cam->transform().setRotation(Quaternion::Euler(-4, std::atan2(ahead.x, ahead.z) * 57.2958f, 0));
    // Sixteen figures between the spawn and the map's middle, as many as a full room shows.
    for (int i = 0; i < 16; ++i) {
        const float t = 0.25f + 0.5f * static_cast<float>(i % 8) / 8.0f;
        const float side = (static_cast<float>(i / 8) - 0.5f) * 6.0f;
        Vector3 at = eye * (1 - t);
        at.x += side * ahead.normalized().z;
        at.z -= side * ahead.normalized().x;
        at.y = 1.0f;
        GameObject& figure = app.createObject("Figure");
        figure.transform().setPosition(at);
        figure.transform().setRotation(Quaternion::Euler(0, static_cast<float>(i) * 40.0f, 0));
        const content::CharacterRig rig = content::buildCharacter(app, figure, 1 + i % 2);
        rig.model->transform().localPosition = Vector3(0, -1.0f, 0);
        auto& clips = rig.model->AddComponent<Animation>();
        clips.playAutomatically = false;
        animations set;
        content::makeCharacterClips(set);
        for (const auto& c : content::characterClips(set)) clips.AddClip(c);
        rig.model->AddComponent<AnimationMixer>();
        const auto& legs = i % 3 == 0 ? set.runFront : i % 3 == 1 ? set.walkFront : set.crouchIdle;
        clips.state(legs->name())->wrapMode = WrapMode::Loop;
        clips.Play(legs->name());
        AnimationState* arms = clips.state(i % 2 ? set.gunIdle->name() : set.reload->name());
        arms->layer = 1;
        arms->wrapMode = WrapMode::Loop;
        arms->AddMixingTransform(rig.bone("ShoulderR")->transform());
        arms->AddMixingTransform(rig.bone("ShoulderL")->transform());
        clips.Play(arms->name());
        if (i % 4 == 0) {
            GameObject& flash = app.createObject("Flash", &figure);
            flash.transform().localPosition = Vector3(0.3f, 0.4f, 0.6f);
            auto& light = flash.AddComponent<Light>(LightType::Point);
            light.color = Color(1, 0.8f, 0.4f, 1);
            light.range = 6;
            flash.AddComponent<Blink>();
        }
    }
    auto& fight = app.createObject("FireFight").AddComponent<FireFight>();
    fight.from = Vector3(eye.x, 0, eye.z);
    fight.to = Vector3::zero();
    return v;
}

void BM_MapFrame(benchmark::State& state) {
    MapView v = open(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    if (!v.renderer) {
        state.SkipWithError("no window: run under xvfb-run");
        return;
    }
    for (int i = 0; i < 5; ++i) v.app->frame(1.0f / 60.0f);
    v.renderer->finish();
    const double cpuBefore = processCpuSeconds();
    for (auto _ : state) {
        v.app->frame(1.0f / 60.0f);
        v.renderer->finish();
    }
    // The CPU time of every thread (llvmpipe's rasterisers included) per frame: the work a frame
    // costs, which a loaded machine does not inflate as it does the wall time.
    state.counters["cpu_ms"] = (processCpuSeconds() - cpuBefore) * 1000.0 / static_cast<double>(std::max<std::int64_t>(1, state.iterations()));
    const std::string label = content::builtInMaps()[static_cast<std::size_t>(state.range(0))].name + " " +
                              QualitySettings::levels()[static_cast<std::size_t>(state.range(1))].name;
    state.SetLabel(label);
    // The last frame measured, to look at what each level shows.
    if (const char* dir = std::getenv("BM_SCREENSHOTS_DIR"); dir && *dir)
        if (auto shot = v.renderer->capture()) {
            std::filesystem::create_directories(dir);
            shot->writePng(std::filesystem::path(dir) / (label + ".png"), 3);
        }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["scene_draws"] = v.renderer->stats().sceneDrawCalls;
    state.counters["triangles"] = v.renderer->stats().triangles;
}
BENCHMARK(BM_MapFrame)
    ->ArgsProduct({{0, 1, 2, 3}, {0, 1, 2, 3, 4, 5}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(1.5);

}  // namespace
}  // namespace bm
