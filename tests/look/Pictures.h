#pragma once
// Where the look tests keep their pictures: $BM_SCREENSHOTS_DIR (a folder of the build tree), with
// half-size copies in its gallery/ for the README.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "content/Content.h"
#include "platform/core/App.h"
#include "platform/core/GameObject.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/QualitySettings.h"
#include "platform/render/Bitmap.h"
#include "platform/render/GltfModel.h"
#include "platform/render/Renderer.h"
#include "tests/fixtures/TestApp.h"

namespace bm::test {

inline std::filesystem::path shotsDir() {
    const char* d = std::getenv("BM_SCREENSHOTS_DIR");
    std::filesystem::path p = d && *d ? d : std::filesystem::temp_directory_path() / "brakmoor-look";
    std::filesystem::create_directories(p / "gallery");
    return p;
}

// Keeps a picture at full size and at half size.
inline void keep(const Bitmap& b, const std::string& name) {
    EXPECT_TRUE(b.writePng(shotsDir() / (name + ".png"), 3));
    EXPECT_TRUE(shrinkToFit(b, b.width / 2).writePng(shotsDir() / "gallery" / (name + ".png"), 3));
}

// An App with a real window of width x height, physics and all of the game's content, its profile
// in `profile`; null with `why` set when no renderer can be made.
inline std::unique_ptr<App> windowedContentApp(const std::filesystem::path& profile, int width, int height,
                                               std::string* why) {
    AppOptions o = testOptions(profile);
    o.headless = false;
    o.screenWidth = width;
    o.screenHeight = height;
    auto app = std::make_unique<App>(o);
    if (!installRenderer(*app, {}, why)) return nullptr;
    installPhysics(*app);
    content::registerContent(*app);
    return app;
}

// A close-up in the real window: the main camera over a plain background and a sun turned by
// `sunEuler`, at the default quality level.
class CloseUp : public ::testing::Test {
protected:
    static constexpr int kWidth = 1280, kHeight = 720;
    TempDir dir;
    std::unique_ptr<App> app;
    Camera* cam = nullptr;

    void open(Color background, Vector3 sunEuler, float sunIntensity) {
        std::string why;
        app = windowedContentApp(dir.path(), kWidth, kHeight, &why);
        ASSERT_NE(app, nullptr) << why;
        QualitySettings::SetQualityLevel(*app, 3);
        GameObject& c = app->createObject("Camera");
        c.setTag("MainCamera");
        cam = &c.AddComponent<Camera>();
        cam->backgroundColor = background;
        cam->nearClipPlane = 0.05f;
        GameObject& sun = app->createObject("Sun");
        sun.transform().setRotation(Quaternion::Euler(sunEuler));
        sun.AddComponent<Light>(LightType::Directional).intensity = sunIntensity;
    }
    void look(Vector3 from, Vector3 to, float fov = 40) {
        cam->fieldOfView = fov;
        cam->transform().setPosition(from);
        cam->transform().setRotation(Quaternion::LookRotation((to - from).normalized(), Vector3::up()));
    }
    // The pixel (from the top) a world point lands on.
    std::pair<int, int> pixel(Vector3 world) const {
        const Vector3 s = cam->WorldToScreenPoint(world);
        return {static_cast<int>(s.x), kHeight - 1 - static_cast<int>(s.y)};
    }
};

}  // namespace bm::test
