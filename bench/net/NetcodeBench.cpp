// The netcode figures: each case plays one scenario on the virtual clock and reports what the
// watching player saw as counters (milliseconds, metres, per second per client).
#include <benchmark/benchmark.h>

#include <cstdio>

#include "tests/netcode/NetcodeHarness.h"

namespace {

using bm::netcode::Scenario;

// Turns link conditions into a Scenario, plays it through the harness and publishes the figures as
// counters. The registrations at the end build each Scenario and hand it to Netcode. The
// benchmark's own time is the real cost of the run, while the counters describe the simulated
// play. Delay is one way and the same up and down, so 0.1 means a 0.2 second round trip before
// jitter.
Scenario scenario(double oneWay, double jitter, double loss, int players, double serverTurn = 0.001) {
    Scenario s;
    s.serverTurn = serverTurn;
    for (auto* l : {&s.up, &s.down}) {
        l->delay = oneWay;
        l->jitter = jitter;
        l->loss = loss;
    }
    s.players = players;
    return s;
}

void Netcode(benchmark::State& state, Scenario s) {
    bm::netcode::Figures f;
    // f keeps the last run's figures; each registration asks for one iteration, so that is the
    // only run.
    for (auto _ : state) f = bm::netcode::measure(s);
    std::printf("%s\n", bm::netcode::describe(s, f).c_str());
    state.counters["lag_ms"] = f.bestLag * 1000;
    // Takes off the path's own share: a lag of 0.25 s over a path of 0.2 s reports 50 ms.
    state.counters["lag_over_path_ms"] = (f.bestLag - f.path) * 1000;
    state.counters["error_m"] = f.meanError;
    state.counters["p95_m"] = f.p95Error;
    state.counters["live_m"] = f.liveError;
    state.counters["hits_off"] = f.hitsOff;
    state.counters["stall_ms"] = f.longestStall * 1000;
    state.counters["updates_s"] = f.updatesPerSecond;
    state.counters["event_p99_ms"] = f.eventP99 * 1000;
    state.counters["down_dgrams_s"] = f.downDatagrams;
    // Bytes to kilobits: 12,500 bytes per second read as 100.
    state.counters["down_kbit_s"] = f.downBytes * 8 / 1000;
    state.counters["up_dgrams_s"] = f.upDatagrams;
    state.counters["up_kbit_s"] = f.upBytes * 8 / 1000;
}

BENCHMARK_CAPTURE(Netcode, loopback_30, scenario(0, 0, 0, 30))->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(Netcode, online_12, scenario(0.1, 0.02, 0.02, 12))->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(Netcode, online_30, scenario(0.1, 0.02, 0.02, 30))->Iterations(1)->Unit(benchmark::kSecond);
// Differs from online_30 only in loss, so comparing the two shows what 2% loss costs.
BENCHMARK_CAPTURE(Netcode, lossfree_30, scenario(0.1, 0.02, 0, 30))->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(Netcode, loss5_30, scenario(0.1, 0.02, 0.05, 30))->Iterations(1)->Unit(benchmark::kSecond);
// The server flushing every 5 ms instead of every millisecond: fewer, fuller datagrams.
BENCHMARK_CAPTURE(Netcode, online_30_flush5ms, scenario(0.1, 0.02, 0.02, 30, 0.005))->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
