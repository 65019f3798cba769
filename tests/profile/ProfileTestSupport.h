#pragma once
// An App with the profile scenes registered and a private profile directory.
#include <gtest/gtest.h>

#include <memory>

#include "platform/core/App.h"
#include "platform/store/SecureStore.h"
#include "tests/fixtures/TestApp.h"
#include "tests/fixtures/profile/ProfileScenes.h"

namespace bm::test {

struct ProfileTest : ::testing::Test {
    std::unique_ptr<TempDir> dir = std::make_unique<TempDir>();
    std::unique_ptr<App> app;

    void SetUp() override { open(); }
    void open(std::uint64_t seed = 7) {
        app = std::make_unique<App>(testOptions(dir->path(), seed));
        registerProfileScenes(*app);
    }
    // The same profile directory in a new App (a new run of the game).
    void restart() {
        app->flushStores();
        app.reset();
        open();
    }
    // A new, empty profile for the next case of a table.
    void fresh() {
        app.reset();
        dir = std::make_unique<TempDir>();
        open();
    }
    void load(int buildIndex) {
        app->LoadSceneNow(buildIndex);
        app->frame(kProfileDt);
    }
    void frames(int n) { app->frames(n, kProfileDt); }
    SecureStore& store() { return app->secureStore(); }
};

}  // namespace bm::test
