// One frame of 10,000 components with an empty per-frame step and 1,000 waiting routines.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "platform/core/App.h"

namespace {

// Measures what a frame costs when components have nothing to do and no routine is due.
struct Empty : bm::Component {
    void Update() override {}
};

struct Waiter : bm::Component {
    bm::Routine Wait() {
        // A wait lasts about 60,000 frames of 1/60 second, and the loop starts another when it
        // ends, so the routine never finishes.
        for (;;) co_await bm::seconds(1000.0);
    }
};

void BM_Frame10kComponents1kRoutines(benchmark::State& state) {
    bm::AppOptions o;
    o.profileDir = std::filesystem::temp_directory_path() / "brakmoor-bench-core";
    bm::App app(o);
    for (int i = 0; i < 100; ++i) {
        bm::GameObject& g = app.createObject("object");
        for (int c = 0; c < 100; ++c) g.AddComponent<Empty>();
    }
    bm::GameObject& w = app.createObject("waiters");
    for (int i = 0; i < 1000; ++i) {
        // Waiters are components too: these 1,000 come on top of the 100 * 100 empty ones.
        auto& waiter = w.AddComponent<Waiter>();
        waiter.StartCoroutine(waiter.Wait());
    }
    // One untimed frame keeps first-frame work out of the figure.
    app.frame(1.0f / 60);
    for (auto _ : state) app.frame(1.0f / 60);
    state.counters["components"] = static_cast<double>(app.componentCount());
    state.counters["routines"] = static_cast<double>(app.routines().waitingCount());
}
BENCHMARK(BM_Frame10kComponents1kRoutines)->Unit(benchmark::kMicrosecond);

}  // namespace
