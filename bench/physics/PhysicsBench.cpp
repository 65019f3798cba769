// Ray casts against a map of 2,000 boxes, and one fixed step with 64 rigid bodies and 30
// character controllers walking about.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <random>
#include <vector>

#include "platform/core/App.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"

namespace bm {
namespace {

// Times ray casts and fixed steps in an App filled with a random map. Both cases install physics
// before creating any collider, call buildMap, and run one untimed frame so that the new objects
// are taken in before measuring. The generators have fixed seeds, so a case gets the same layout
// on each run. The step case adds bodies and walking controllers, and throws the bodies again at
// intervals to keep the solver busy.
AppOptions benchOptions() {
    AppOptions o;
    o.profileDir = std::filesystem::temp_directory_path() / "brakmoor-bench-physics";
    return o;
}

// The floor counts as one of the boxes: 1 gives a bare floor, 2000 gives the floor and 1,999
// boxes.
void buildMap(App& app, int boxes, std::mt19937& rng) {
    std::uniform_real_distribution<float> pos(-100, 100), size(0.5f, 6), height(0.5f, 8);
    GameObject& floor = app.createObject("Floor");
    // The floor is 1 thick and centred at -0.5, which puts its top at y = 0.
    floor.transform().localPosition = {0, -0.5f, 0};
    floor.AddComponent<BoxCollider>(Vector3(240, 1, 240));
    for (int i = 1; i < boxes; ++i) {
        GameObject& g = app.createObject("Box");
        // The height is drawn once because it is used twice: a box 8 high has its centre at 4 and
        // so stands on the floor.
        const float h = height(rng);
        g.transform().localPosition = {pos(rng), h / 2, pos(rng)};
        // A draw from -100 to 100 times 1.8 gives a yaw from -180 to 180 degrees.
        g.transform().setEulerAngles({0, pos(rng) * 1.8f, 0});
        g.AddComponent<BoxCollider>(Vector3(size(rng), h, size(rng)));
    }
}

void BM_RaycastAgainst2000Boxes(benchmark::State& state) {
    App app(benchOptions());
    installPhysics(app);
    std::mt19937 rng(7);
    buildMap(app, 2000, rng);
    app.frame(0.02f);
    std::uniform_real_distribution<float> pos(-100, 100), angle(0, 6.2831853f), pitch(-0.3f, 0.1f);
    std::vector<std::pair<Vector3, Vector3>> rays;
    // The rays are made beforehand, so random numbers and trigonometry stay out of the timing.
    for (int i = 0; i < 4096; ++i) {
        const float a = angle(rng);
        rays.push_back({{pos(rng), 1.6f, pos(rng)}, Vector3(std::cos(a), pitch(rng), std::sin(a))});
    }
    std::size_t i = 0, hits = 0;
    RaycastHit hit;
    for (auto _ : state) {
        // 4096 is a power of two, so the mask wraps the index: 4096 & 4095 is 0. Changing the
        // number of rays means changing the mask.
        const auto& r = rays[i++ & 4095];
        hits += Physics::Raycast(app, r.first, r.second, hit, 300);
        benchmark::DoNotOptimize(hit);
    }
    state.counters["hit_rate"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_RaycastAgainst2000Boxes);

// Walks its controller around a circle, with gravity, every fixed step.
class Walker : public Component {
public:
    explicit Walker(float phase) : phase_(phase) {}
    // Awake looks for the controller, so it has to be added to the object before the Walker.
    void Awake() override { cc_ = GetComponent<CharacterController>(); }
    void FixedUpdate() override {
        const float dt = app().time().deltaTime;
        phase_ += dt * 0.7f;
        // On the ground a steady downward speed of 1 keeps the controller pressed to the floor; in
        // the air the speed grows by 20 per second, or 0.4 in a step of 0.02.
        fall_ = cc_->isGrounded() ? 1.0f : fall_ + 20 * dt;
        // A speed of 5 turning at 0.7 radians per second walks a circle of radius 5 / 0.7, about
        // 7.1, where nothing is in the way.
        cc_->Move(Vector3(std::cos(phase_) * 5, -fall_, std::sin(phase_) * 5) * dt);
    }

private:
    CharacterController* cc_ = nullptr;
    float phase_;
    float fall_ = 0;
};

void BM_FixedStep64Bodies30Controllers(benchmark::State& state) {
    App app(benchOptions());
    installPhysics(app);
    std::mt19937 rng(11);
    buildMap(app, static_cast<int>(state.range(0)), rng);
    std::uniform_real_distribution<float> spot(-30, 30), up(2, 12), speed(-4, 4);
    std::vector<Rigidbody*> bodies;
    for (int i = 0; i < 64; ++i) {
        GameObject& g = app.createObject("Body");
        g.transform().localPosition = {spot(rng), up(rng), spot(rng)};
        if (i % 2) g.AddComponent<SphereCollider>(0.3f);
        else g.AddComponent<BoxCollider>(Vector3(0.6f, 0.6f, 0.6f));
        bodies.push_back(&g.AddComponent<Rigidbody>());
    }
    for (int i = 0; i < 30; ++i) {
        GameObject& g = app.createObject("Player");
        g.transform().localPosition = {spot(rng), 1.2f, spot(rng)};
        g.AddComponent<CharacterController>();
        // The index serves as the starting angle in radians, so the walkers set off in different
        // directions.
        g.AddComponent<Walker>(static_cast<float>(i));
    }
    app.frame(0.02f);
    int n = 0;
    for (auto _ : state) {
        // Throw the bodies back up now and then so that they never all fall asleep.
        if (++n % 150 == 0) {
            state.PauseTiming();
            for (Rigidbody* rb : bodies) {
                // The old velocity is replaced along with the position, so speed gained in the
                // last fall is not carried over. 150 steps of 0.02 put 3 simulated seconds between
                // throws.
                rb->transform().setPosition({spot(rng), up(rng), spot(rng)});
                rb->setVelocity({speed(rng), 0, speed(rng)});
                rb->WakeUp();
            }
            state.ResumeTiming();
        }
        app.frame(0.02f);  // exactly one fixed step
    }
}
// The first case has only the floor, so the gap between the two shows what the map adds to a step.
BENCHMARK(BM_FixedStep64Bodies30Controllers)->Arg(1)->Arg(2000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace bm
