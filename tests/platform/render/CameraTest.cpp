/*
 * Checks the camera's conversions between world, screen and viewport points, its picking rays, and
 * how the main camera is chosen. Each test gets a fresh headless App with one tagged camera at the
 * origin, looking along +Z. Expected pixels are worked out by hand for a 1280 x 720 screen, whose
 * centre is (640, 360) and whose y grows upwards. Other tests turn the camera and check that a
 * conversion and its inverse cancel out.
 */
#include <gtest/gtest.h>

#include "platform/core/App.h"
#include "platform/core/GameObject.h"
#include "platform/render/Camera.h"
#include "tests/fixtures/TestApp.h"

namespace bm {
namespace {

struct CameraFixture : ::testing::Test {
    test::TempDir dir;
    // Declared after dir, so the directory exists before the App is built and outlives it.
    App app{test::testOptions(dir.path())};  // headless, 1280 x 720
    Camera* cam = nullptr;
    void SetUp() override {
        GameObject& g = app.createObject("Main Camera");
        g.setTag("MainCamera");
        cam = &g.AddComponent<Camera>();
    }
};

TEST_F(CameraFixture, WorldToScreenMatchesHandComputedProjection) {
    // fov 60 (vertical), aspect 16:9: at distance d the half height is d * tan 30.
    const float halfH = 10.0f * std::tan(30.0f * 3.14159265f / 180.0f);
    // At distance 10 the half height is about 5.77 and the half width 5.77 * 16 / 9, about 10.26.
    // The last case lies half of each to the left and below, so it lands at 640 - 320 = 320 and
    // 360 - 180 = 180.
    struct Case {
        Vector3 world;
        Vector3 screen;
    } cases[] = {
        {{0, 0, 10}, {640, 360, 10}},
        {{0, halfH, 10}, {640, 720, 10}},                 // top edge: screen y grows upwards
        {{halfH * 16 / 9, 0, 10}, {1280, 360, 10}},      // right edge: +X is right in a left-handed view
        {{-halfH * 16 / 9 / 2, -halfH / 2, 10}, {320, 180, 10}},
    };
    for (const Case& c : cases) {
        Vector3 s = cam->WorldToScreenPoint(c.world);
        EXPECT_NEAR(s.x, c.screen.x, 0.05f) << c.world;
        EXPECT_NEAR(s.y, c.screen.y, 0.05f) << c.world;
        // The z of a screen point is the distance in front of the camera in world units, not
        // pixels, hence the tighter tolerance.
        EXPECT_NEAR(s.z, c.screen.z, 1e-4f) << c.world;
    }
}

TEST_F(CameraFixture, ScreenAndWorldPointsRoundTripForAMovedTurnedCamera) {
    cam->transform().setPosition({3, 2, -5});
    cam->transform().setEulerAngles({15, 40, 0});
    // The z values differ because a pixel alone names only a ray; the distance picks the point on
    // it.
    for (Vector3 s : {Vector3{100, 600, 4}, Vector3{640, 360, 12}, Vector3{1200, 50, 0.5f}}) {
        Vector3 w = cam->ScreenToWorldPoint(s);
        Vector3 back = cam->WorldToScreenPoint(w);
        EXPECT_NEAR(back.x, s.x, 0.05f);
        EXPECT_NEAR(back.y, s.y, 0.05f);
        EXPECT_NEAR(back.z, s.z, 1e-3f);
    }
    Vector3 v = cam->WorldToViewportPoint(cam->ViewportToWorldPoint({0.25f, 0.75f, 7}));
    EXPECT_NEAR(v.x, 0.25f, 1e-4f);
    EXPECT_NEAR(v.y, 0.75f, 1e-4f);
}

TEST_F(CameraFixture, RayThroughTheCentreStartsAtTheNearPlaneAlongForward) {
    cam->transform().setEulerAngles({0, 90, 0});  // looking along +X
    Ray r = cam->ScreenPointToRay({640, 360, 0});
    // The camera stands at the origin, so the ray's x is exactly the distance to the near plane.
    EXPECT_NEAR(r.origin.x, cam->nearClipPlane, 1e-4f);
    EXPECT_NEAR(r.direction.x, 1.0f, 1e-4f);
    Ray corner = cam->ScreenPointToRay({1280, 720, 0});
    EXPECT_GT(corner.direction.y, 0.0f);
    EXPECT_LT(corner.direction.z, 0.0f);  // the right of a camera looking along +X is -Z
}

TEST_F(CameraFixture, MainIsTheEnabledCameraTaggedMainCamera) {
    GameObject& other = app.createObject("Other");
    // Untagged, so it must never become the main camera, even when it is the only enabled one. Its
    // lower depth must put it first in the list although it was created second.
    other.AddComponent<Camera>().depth = -1;
    EXPECT_EQ(Camera::main(app), cam);
    cam->setEnabled(false);
    EXPECT_EQ(Camera::main(app), nullptr);
    cam->setEnabled(true);
    auto all = Camera::allCameras(app);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all.front(), other.GetComponent<Camera>());
}

}  // namespace
}  // namespace bm
