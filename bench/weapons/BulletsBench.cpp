// One frame of 1,000 bullets in flight over a map of 2,000 boxes: every bullet moves and casts
// its ray through the map each frame, as a firefight of many players does. Outside the timing,
// bullets that hit something are sent off again from a new point, so every measured frame starts
// with all of them flying; the set is renewed every half second, before their lives run out.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <vector>

#include "platform/core/App.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsSystem.h"
#include "weapons/Bullet.h"

namespace bm {
namespace {

constexpr float kDt = 1.0f / 60.0f;
constexpr int kFramesPerVolley = 30;

AppOptions benchOptions() {
    AppOptions o;
    o.profileDir = std::filesystem::temp_directory_path() / "brakmoor-bench-weapons";
    return o;
}

void buildMap(App& app, int boxes, std::mt19937& rng) {
    std::uniform_real_distribution<float> pos(-100, 100), size(0.5f, 6), height(0.5f, 8);
    GameObject& floor = app.createObject("Floor");
    floor.transform().localPosition = {0, -0.5f, 0};
    floor.AddComponent<BoxCollider>(Vector3(240, 1, 240));
    for (int i = 1; i < boxes; ++i) {
        GameObject& g = app.createObject("Box");
        const float h = height(rng);
        g.transform().localPosition = {pos(rng), h / 2, pos(rng)};
        g.transform().setEulerAngles({0, pos(rng) * 1.8f, 0});
        g.AddComponent<BoxCollider>(Vector3(size(rng), h, size(rng)));
    }
}

void aim(Transform& t, std::mt19937& rng) {
    std::uniform_real_distribution<float> pos(-100, 100), height(0.5f, 12), yaw(0, 360), pitch(-3, 3);
    t.SetPositionAndRotation({pos(rng), height(rng), pos(rng)}, Quaternion::Euler(pitch(rng), yaw(rng), 0));
}

// Sends a bullet that hit off again from a new point, as a freshly fired one.
void rearm(Bullet& b, std::mt19937& rng) {
    aim(b.transform(), rng);
    b.hasHit = false;
    b.newPos = b.oldPos = b.transform().position();
    b.velocity = b.transform().forward() * static_cast<float>(b.speed);
}

std::vector<Ref<GameObject>> volley(App& app, int count, std::mt19937& rng) {
    std::vector<Ref<GameObject>> out;
    out.reserve(count);
    for (int i = 0; i < count; ++i) {
        GameObject& g = app.createObject("Bullet");
        aim(g.transform(), rng);
        auto& b = g.AddComponent<Bullet>();
        b.doDamage = true;
        out.emplace_back(&g);
    }
    return out;
}

void BM_BulletsInFlight(benchmark::State& state) {
    App app(benchOptions());
    installPhysics(app);
    std::mt19937 rng(7);
    buildMap(app, 2000, rng);
    app.frame(kDt);
    std::vector<Ref<GameObject>> bullets;
    long long flying = 0, measured = 0;
    int frame = 0;
    for (auto _ : state) {
        if (frame++ % kFramesPerVolley == 0) {
            state.PauseTiming();
            for (auto& b : bullets)
                if (b) app.Destroy(*b);
            app.frame(kDt);
            bullets = volley(app, static_cast<int>(state.range(0)), rng);
            app.frame(kDt);  // Start of the new bullets and their first move
            state.ResumeTiming();
        }
        app.frame(kDt);
        state.PauseTiming();
        for (auto& b : bullets) {
            if (!b) continue;
            auto* bullet = b->GetComponent<Bullet>();
            if (!bullet->hasHit) ++flying;
            else rearm(*bullet, rng);
        }
        ++measured;
        state.ResumeTiming();
    }
    // Bullets still flying at the end of a measured frame (the others hit something in it).
    state.counters["flying"] = measured ? static_cast<double>(flying) / static_cast<double>(measured) : 0.0;
}
BENCHMARK(BM_BulletsInFlight)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace bm
