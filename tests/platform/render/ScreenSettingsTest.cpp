/*
 * Checks screen, quality and cache path settings without opening a window. Settings are stored in
 * the App they are given, so a headless App still reports the chosen size, full-screen flag and
 * cursor state, and its input and captures follow that size. Two Apps side by side show that
 * quality levels are not shared. The cache path is computed from values passed in, so the test
 * needs no changes to the environment.
 */
#include <gtest/gtest.h>

#include "platform/core/App.h"
#include "platform/input/Input.h"
#include "platform/render/CachePath.h"
#include "platform/render/QualitySettings.h"
#include "platform/render/Renderer.h"
#include "platform/render/ScreenCapture.h"
#include "platform/render/ScreenSettings.h"
#include "tests/fixtures/TestApp.h"

namespace bm {
namespace {

TEST(ScreenSettingsTest, HeadlessAppsKeepSettingsAndHaveNoRenderer) {
    test::TempDir dir;
    App app(test::testOptions(dir.path()));
    // A headless App gets no renderer, and the settings below must work all the same.
    EXPECT_EQ(installRenderer(app), nullptr);
    EXPECT_TRUE(ScreenSettings::SetResolution(app, 1024, 768, true));
    // A zero width is refused and changes nothing: the size and full-screen flag from the call
    // before are still there after the frame.
    EXPECT_FALSE(ScreenSettings::SetResolution(app, 0, 768, false));
    app.frame(0.016f);
    EXPECT_EQ(app.screen().width, 1024);
    EXPECT_TRUE(ScreenSettings::fullScreen(app));
    EXPECT_EQ(app.input().screenWidth(), 1024);
    auto modes = ScreenSettings::resolutions(app);
    ASSERT_FALSE(modes.empty());
    // Sorted by width alone, so modes of equal width may stand in either order.
    EXPECT_TRUE(std::is_sorted(modes.begin(), modes.end(), [](Resolution a, Resolution b) { return a.width < b.width; }));
    ScreenSettings::lockCursor(app, true);
    ScreenSettings::setCursorVisible(app, false);
    EXPECT_TRUE(app.screen().cursorLocked);
    EXPECT_FALSE(app.screen().cursorVisible);
    // Nothing is drawn headless: the capture is the cleared screen of the App's size.
    Bitmap shot = ScreenCapture::CaptureScreenshotAsImage(app);
    EXPECT_EQ(shot.width, 1024);
    EXPECT_EQ(shot.height, 768);
    EXPECT_TRUE(ScreenCapture::CaptureScreenshot(app, dir.path() / "s.png"));
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "s.png"));
}

TEST(ScreenSettingsTest, QualityLevelsAreNamedClampedAndPerApp) {
    test::TempDir dir;
    // Both Apps use the same directory, so a level that leaked from one to the other would show
    // below.
    App a(test::testOptions(dir.path())), b(test::testOptions(dir.path()));
    auto names = QualitySettings::names();
    ASSERT_EQ(names.size(), 6u);
    EXPECT_EQ(names.front(), "Fastest");
    // Six levels make 0 to 5 the valid range; 99 is pulled down to 5 and -3 up to 0 instead of
    // being refused.
    QualitySettings::SetQualityLevel(a, 99);
    EXPECT_EQ(QualitySettings::GetQualityLevel(a), 5);
    QualitySettings::SetQualityLevel(a, -3);
    EXPECT_EQ(QualitySettings::GetQualityLevel(a), 0);
    EXPECT_EQ(QualitySettings::current(a).pixelLightCount, 0);
    // The level of b was never set, so it still reads the starting level, 3.
    EXPECT_EQ(QualitySettings::GetQualityLevel(b), 3);
    EXPECT_GT(QualitySettings::current(b).pixelLightCount, 0);
}

TEST(ScreenSettingsTest, CacheDirectoryFollowsTheDesktopConvention) {
    // A null pointer stands for an unset variable. An empty or relative cache value counts as
    // unset and falls back to the home directory; with neither variable the system's temporary
    // directory is used.
    struct Case {
        const char* xdg;
        const char* home;
        std::filesystem::path expected;
    } cases[] = {
        {"/x/cache", "/home/p", "/x/cache/brakmoor"},
        {nullptr, "/home/p", "/home/p/.cache/brakmoor"},
        {"", "/home/p", "/home/p/.cache/brakmoor"},
        {"relative/dir", "/home/p", "/home/p/.cache/brakmoor"},  // relative values are ignored
        {nullptr, nullptr, std::filesystem::temp_directory_path() / "brakmoor-cache"},
    };
    for (const Case& c : cases) EXPECT_EQ(resolveCachePath(c.xdg, c.home), c.expected) << (c.xdg ? c.xdg : "(unset)");
}

}  // namespace
}  // namespace bm
