// The desktop settings: stored in the profile, applied at once, and an edited profile reads as the
// defaults.
#include <gtest/gtest.h>

#include <cmath>

#include "frontend/DesktopSettings.h"
#include "frontend/FramesPerSecond.h"
#include "platform/core/App.h"
#include "platform/input/Input.h"
#include "platform/render/ScreenSettings.h"
#include "platform/store/PlainStore.h"
#include "tests/fixtures/TestApp.h"

namespace bm {
namespace {

// Checks that desktop settings take effect in a running App, come back in a later App on the same
// profile directory, and fall back to defaults when the stored values make no sense. A restart is
// played by ending one App's scope and building another on the same directory, so the first one
// flushes its stores before it goes. Loading yields a plain value that can be changed freely;
// apply puts it to work in an App, and save stores it as well.
TEST(DesktopSettings, SavedSettingsApplyAtOnceAndSurviveARestart) {
    test::TempDir dir;
    {
        App app{test::testOptions(dir.path())};
        app.scenes().add(0, "Menu", [](App&) {});
        app.LoadSceneNow(0);
        DesktopSettings s = DesktopSettings::load(app);
        EXPECT_FLOAT_EQ(s.mouseSensitivity, DesktopSettings::kDefaultSensitivity);
        EXPECT_FALSE(s.invertY);
        s.mouseSensitivity = 0.3f;
        s.invertY = true;
        s.showFps = true;
        s.save(app);
        EXPECT_FLOAT_EQ(app.input().settings.mouseSensitivity, 0.3f);
        app.input().moveMouseBy({0, -10});  // up on the screen
        app.frame(0.02f);
        EXPECT_LT(app.input().GetAxisRaw("Mouse Y"), 0.0f) << "inverted: moving up looks down";
        // The scene is loaded again after saving has created the counter, so finding it afterwards
        // shows that it does not belong to the scene.
        app.LoadScene(0);
        app.frame(0.02f);
        app.frame(0.02f);
        EXPECT_NE(app.FindObjectOfType<FramesPerSecond>(), nullptr) << "the counter outlives a scene load";
        app.flushStores();
    }
    App app{test::testOptions(dir.path())};
    DesktopSettings s = DesktopSettings::load(app);
    EXPECT_FLOAT_EQ(s.mouseSensitivity, 0.3f);
    EXPECT_TRUE(s.invertY);
    EXPECT_TRUE(s.showFps);
    s.apply(app);
    app.frame(0.02f);
    EXPECT_NE(app.FindObjectOfType<FramesPerSecond>(), nullptr);
    // Apply has to work in both directions: it created the counter above and must now remove it.
    s.showFps = false;
    s.apply(app);
    app.frame(0.02f);
    EXPECT_EQ(app.FindObjectOfType<FramesPerSecond>(), nullptr);

    // NaN needs its own case because every ordered comparison with it is false, so a test for "too
    // small or too large" would let it through.
    for (float bad : {std::nanf(""), INFINITY, -1.0f, 40.0f}) {
        app.plainStore().SetFloat(DesktopSettings::kMouseSensitivityKey, bad);
        EXPECT_FLOAT_EQ(DesktopSettings::load(app).mouseSensitivity, DesktopSettings::kDefaultSensitivity) << bad;
    }
}

TEST(DesktopSettings, TheWindowModeAndSizeAreRememberedAndFullScreenGivesTheSizeBack) {
    test::TempDir dir;
    {
        App app{test::testOptions(dir.path())};
        ScreenSettings::SetResolution(app, 1600, 900, false);
        // Full screen is entered before the screen is remembered, so the window's 1600 x 900 has
        // to be kept apart from the full-screen state.
        ScreenSettings::toggleFullScreen(app);
        EXPECT_TRUE(ScreenSettings::fullScreen(app));
        DesktopSettings::rememberScreen(app);
        app.flushStores();
    }
    {
        App app{test::testOptions(dir.path())};
        DesktopSettings::restoreScreen(app);
        EXPECT_TRUE(ScreenSettings::fullScreen(app));
        // This App was never given a window size by the test, so the size it returns to must come
        // from the profile.
        ScreenSettings::toggleFullScreen(app);
        EXPECT_FALSE(ScreenSettings::fullScreen(app));
        EXPECT_EQ(app.screen().width, 1600) << "leaving full screen gives back the window's size";
        EXPECT_EQ(app.screen().height, 900);
        // An edited profile's size is ignored.
        app.plainStore().SetInt(DesktopSettings::kWindowWidthKey, 100000);
        // With full screen off, restoring goes for a window, where the stored width of 100000
        // would show if it were accepted.
        app.plainStore().SetInt(DesktopSettings::kFullScreenKey, 0);
        DesktopSettings::restoreScreen(app);
        EXPECT_EQ(app.screen().width, 1600);
    }
}

TEST(DesktopSettings, KeysViewFrameCapAndVsyncAreStoredAppliedAndEditedValuesRefused) {
    test::TempDir dir;
    {
        App app{test::testOptions(dir.path())};
        DesktopSettings s = DesktopSettings::load(app);
        EXPECT_TRUE(s.keys.isDefault());
        EXPECT_FLOAT_EQ(s.fieldOfView, DesktopSettings::kDefaultFieldOfView);
        EXPECT_EQ(s.frameCap, DesktopSettings::kDefaultFrameCap);
        // An action is named by its default key: after this, asking for G answers K.
        ASSERT_TRUE(s.keys.bind(KeyCode::G, KeyCode::K));
        s.fieldOfView = 90;
        s.frameCap = 144;
        s.vsync = true;
        s.save(app);
        EXPECT_EQ(app.input().bindings().key(KeyCode::G), KeyCode::K) << "applied at once";
        EXPECT_FLOAT_EQ(DesktopSettings::playerFieldOfView(app), 90);
        EXPECT_DOUBLE_EQ(DesktopSettings::frameInterval(app), 1.0 / 144);
        app.flushStores();
    }
    App app{test::testOptions(dir.path())};
    DesktopSettings s = DesktopSettings::load(app);
    EXPECT_EQ(s.keys.key(KeyCode::G), KeyCode::K);
    EXPECT_FLOAT_EQ(s.fieldOfView, 90);
    EXPECT_EQ(s.frameCap, 144);
    EXPECT_TRUE(s.vsync);
    s.frameCap = 0;
    s.apply(app);
    // A cap of 0 must give an interval of 0 and not reach the division that turns 144 into 1/144
    // of a second.
    EXPECT_DOUBLE_EQ(DesktopSettings::frameInterval(app), 0.0) << "no cap";

    // An edited profile: values out of range read as the defaults, and two actions on one key still
    // leave every key driving one action.
    PlainStore& store = app.plainStore();
    store.SetFloat(DesktopSettings::kFieldOfViewKey, std::nanf(""));
    store.SetInt(DesktopSettings::kFrameCapKey, 7);
    store.SetInt("KeyFire", static_cast<int>(KeyCode::Escape));
    store.SetInt("KeyReload", 100000);
    store.SetInt("KeyJump", static_cast<int>(KeyCode::C));
    store.SetInt("KeyCrouch", static_cast<int>(KeyCode::C));
    s = DesktopSettings::load(app);
    EXPECT_FLOAT_EQ(s.fieldOfView, DesktopSettings::kDefaultFieldOfView);
    EXPECT_EQ(s.frameCap, DesktopSettings::kDefaultFrameCap);
    // G was saved as K before the edits; after them it reads as its own default again.
    EXPECT_EQ(s.keys.key(KeyCode::G), KeyCode::G);
    EXPECT_EQ(s.keys.key(KeyCode::R), KeyCode::R);
    EXPECT_EQ(s.keys.key(KeyCode::C), KeyCode::C);
    // Jump and crouch were both stored on C. C keeps its key, so Space is the one that has to give
    // way.
    EXPECT_NE(s.keys.key(KeyCode::Space), KeyCode::C);
}

}  // namespace
}  // namespace bm
