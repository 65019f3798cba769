// Costs of the store operations the game does per frame (reads, in-memory values) and per flush.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/Log.h"
#include "platform/store/PlainStore.h"
#include "platform/store/PreferenceDatabase.h"
#include "platform/store/SecureStore.h"
#include "platform/store/SecureValue.h"

namespace {

// A throw-away profile directory for one benchmark.
struct Profile {
    Profile() {
        // mkdtemp writes the generated name over the X characters, so this has to be a writable
        // array rather than a pointer to a literal.
        char pattern[] = "/tmp/bm-store-bench-XXXXXX";
        dir = ::mkdtemp(pattern);
        db = std::make_unique<bm::PreferenceDatabase>(dir, log);
        bm::SecureStoreOptions options;
        options.readEnvironment = false;
        secure = std::make_unique<bm::SecureStore>(*db, options);
        plain = std::make_unique<bm::PlainStore>(*db);
    }
    // Both stores were built on *db, so they go before it, and the directory is removed only once
    // the database object is gone.
    ~Profile() {
        plain.reset();
        secure.reset();
        db.reset();
        std::filesystem::remove_all(dir);
    }
    std::filesystem::path dir;
    // Declared ahead of db, which is given this log: members are destroyed in reverse order, so
    // the log outlives it.
    bm::Log log;
    std::unique_ptr<bm::PreferenceDatabase> db;
    std::unique_ptr<bm::SecureStore> secure;
    std::unique_ptr<bm::PlainStore> plain;
};

void SecureGetInt(benchmark::State& state) {
    Profile p;
    p.secure->SetInt("Dao1", 3);
    for (auto _ : state) benchmark::DoNotOptimize(p.secure->GetInt("Dao1"));
}
BENCHMARK(SecureGetInt);

void PlainGetFloat(benchmark::State& state) {
    Profile p;
    p.plain->SetFloat("AudioVolume", 0.5f);
    for (auto _ : state) benchmark::DoNotOptimize(p.plain->GetFloat("AudioVolume", 1.0f));
}
BENCHMARK(PlainGetFloat);

// One flush of N changed keys (WAL, synchronous=FULL: includes the fsync).
void SaveChangedKeys(benchmark::State& state) {
    Profile p;
    const auto keys = static_cast<int>(state.range(0));
    int round = 0;
    for (auto _ : state) {
        // A new number each round gives every key a value different from the last flush, so Save
        // has N real changes to write.
        ++round;
        // Building the key names and setting the values are timed along with the flush.
        for (int k = 0; k < keys; ++k) p.secure->SetInt("key" + std::to_string(k), round);
        benchmark::DoNotOptimize(p.secure->Save());
    }
    // Counts keys rather than flushes: 10 iterations with 100 keys are 1000 items.
    state.SetItemsProcessed(state.iterations() * keys);
}
BENCHMARK(SaveChangedKeys)->Arg(1)->Arg(100);

void SecureIntIncrement(benchmark::State& state) {
    bm::CheatDetector detector;
    // The value is given the detector's address, so the detector is declared first and destroyed
    // last.
    bm::SecureInt value(0, &detector);
    for (auto _ : state) {
        ++value;
        benchmark::DoNotOptimize(value.get());
    }
}
BENCHMARK(SecureIntIncrement);

void SecureIntRead(benchmark::State& state) {
    bm::SecureInt value(12345);
    for (auto _ : state) benchmark::DoNotOptimize(value.get());
}
BENCHMARK(SecureIntRead);

}  // namespace
