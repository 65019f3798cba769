#pragma once
// The content tests' App: a private profile, the physics world and every scene and template of
// the game registered, as the game itself starts (without the room client).
#include <gtest/gtest.h>

#include "content/Content.h"
#include "platform/core/App.h"
#include "platform/physics/PhysicsSystem.h"
#include "tests/fixtures/TestApp.h"

namespace bm::content {

class ContentTestApp : public ::testing::Test {
protected:
    test::TempDir dir;
    App app{test::testOptions(dir.path())};

    void SetUp() override {
        installPhysics(app);
        registerContent(app);
    }
};

}  // namespace bm::content
