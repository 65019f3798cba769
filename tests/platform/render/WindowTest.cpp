// Real frames in a real window (run under Xvfb with Mesa's software rasteriser): what the camera
// projects must be where the renderer draws it, GUI text must land in its label, and the retained UI
// must receive injected clicks.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/core/App.h"
#include "platform/gui/Gui.h"
#include "platform/gui/ui/Button.h"
#include "platform/gui/ui/Canvas.h"
#include "platform/gui/ui/Image.h"
#include "platform/gui/ui/RectTransform.h"
#include "platform/gui/ui/Text.h"
#include "platform/input/Input.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/QualitySettings.h"
#include "platform/render/Renderer.h"
#include "platform/render/ScreenCapture.h"
#include "platform/render/ScreenSettings.h"
#include "tests/fixtures/TestApp.h"

namespace bm {
namespace {

// Smaller than the 1280 x 720 display, so a change to full screen is visible in the reported size.
constexpr int kW = 640, kH = 480;
// GUI coordinates start at the top left with y downwards, as image rows do, so this rectangle can
// be compared with captured pixels directly. It covers x 20 to 280 and y 20 to 70.
const Rect kLabel{20, 20, 260, 50};

// Draws one line of pure white text on each GUI pass; the tests find the text by counting nearly
// white pixels.
class LabelDrawer : public Component {
public:
    void OnGUI() override {
        GuiStyle style("hud");
        style.normal.textColor = Color::white();
        style.fontSize = 32;
        gui().Label(kLabel, "Brakmoor 42", style);
    }
};

// Takes a picture from inside a frame. Start launches the coroutine, which sleeps until the end of
// that frame and only then captures, when the scene and the GUI have both been drawn. Check done
// before reading shot, which is an empty bitmap until then.
class EndOfFrameCapture : public Component {
public:
    Bitmap shot;
    bool done = false;
    void Start() override { StartCoroutine(Run()); }
    Routine Run() {
        co_await endOfFrame();
        shot = ScreenCapture::CaptureScreenshotAsImage(app());
        done = true;
    }
};

// The limits leave room for shading: a lit red face is rarely full 255, but its green and blue
// stay low.
bool isRed(Color32 c) { return c.r > 150 && c.g < 80 && c.b < 80; }
// Allows a difference of up to 5 per channel for rounding. The bytes are promoted to int before
// the subtraction, so a negative difference does not wrap around.
bool isBackground(Color32 c, Color bg) {
    Color32 b(bg);
    return std::abs(c.r - b.r) < 6 && std::abs(c.g - b.g) < 6 && std::abs(c.b - b.b) < 6;
}

// Builds a real window with a camera, a sun and a red box for each test. The App owns the objects,
// so camera and box are plain pointers that stay valid only as long as app does; dir is declared
// first and therefore outlives it.
struct WindowFixture : ::testing::Test {
    test::TempDir dir;
    std::unique_ptr<App> app;
    Camera* camera = nullptr;
    GameObject* box = nullptr;

    void SetUp() override {
        AppOptions o = test::testOptions(dir.path());
        // Must be set before the App is built from these options; a headless App would get no
        // renderer and the assertion below would fail.
        o.headless = false;
        o.screenWidth = kW;
        o.screenHeight = kH;
        app = std::make_unique<App>(o);
        std::string why;
        ASSERT_NE(installRenderer(*app, {}, &why), nullptr) << why;
        GameObject& cam = app->createObject("Main Camera");
        cam.setTag("MainCamera");
        // The camera looks along +Z from z = -6, so the box's front face at z = -0.5 is 5.5 units
        // away.
        cam.transform().setPosition({0, 1, -6});
        camera = &cam.AddComponent<Camera>();
        GameObject& sun = app->createObject("Sun");
        sun.transform().setEulerAngles({20, 10, 0});
        sun.AddComponent<Light>(LightType::Directional);
        box = &app->createObject("Red Box");
        // Right of the middle, which keeps the box out of the upper left quarter where the label's
        // pixels are counted.
        box->transform().setPosition({1.5f, 0.5f, 0});
        box->AddComponent<MeshRenderer>(Mesh::Box(), Material::make(Color::red()));
    }
};

TEST_F(WindowFixture, BoxAppearsWhereTheCameraProjectsItAndTheLabelShowsText) {
    app->createObject("HUD").AddComponent<LabelDrawer>();
    app->frames(3, 1.0f / 60.0f);
    Bitmap shot = ScreenCapture::CaptureScreenshotAsImage(*app);
    ASSERT_EQ(shot.width, kW);
    ASSERT_EQ(shot.height, kH);

    // Screen y grows upwards, image rows downwards.
    auto pixelAt = [&](Vector3 world) {
        Vector3 s = camera->WorldToScreenPoint(world);
        // Turns an upward screen y into a downward image row: y = 0 becomes row 479, the last one.
        return shot.at(static_cast<int>(s.x), kH - 1 - static_cast<int>(s.y));
    };
    Vector3 c = box->transform().position();
    EXPECT_TRUE(isRed(pixelAt(c))) << "centre";
    // Just inside and just outside the front face's corners.
    for (float sx : {-1.0f, 1.0f})
        for (float sy : {-1.0f, 1.0f}) {
            // The box is one unit wide, so its front face ends 0.5 from the centre. Offsets of
            // 0.42 and 0.62 lie on either side of that edge and catch a projection that is
            // slightly off in scale or position.
            EXPECT_TRUE(isRed(pixelAt(c + Vector3{sx * 0.42f, sy * 0.42f, -0.5f}))) << sx << "," << sy;
            EXPECT_FALSE(isRed(pixelAt(c + Vector3{sx * 0.62f, sy * 0.62f, -0.5f}))) << sx << "," << sy;
        }
    // The rest of the screen is the camera's background, not red.
    EXPECT_TRUE(isBackground(shot.at(kW - 5, kH - 5), camera->backgroundColor));
    // The spot is left of the middle at the box's height, so a mirrored picture would show red
    // here.
    EXPECT_TRUE(isBackground(pixelAt({-2.5f, 0.5f, 0}), camera->backgroundColor));

    // Counts nearly white pixels in the upper left quarter of the image, which holds the whole
    // label. Text drawn at the wrong place or spilling over the label's edge ends up in
    // strayPixels.
    int textPixels = 0, strayPixels = 0;
    for (int y = 0; y < kH / 2; ++y)
        for (int x = 0; x < kW / 2; ++x) {
            Color32 p = shot.at(x, y);
            bool bright = p.r > 200 && p.g > 200 && p.b > 200;
            if (!bright) continue;
            if (kLabel.Contains({static_cast<float>(x), static_cast<float>(y)})) ++textPixels;
            else ++strayPixels;
        }
    // A low bar that shows real glyphs were drawn without depending on the exact shapes of the
    // font.
    EXPECT_GT(textPixels, 150);
    EXPECT_EQ(strayPixels, 0);
}

TEST_F(WindowFixture, CaptureAtTheEndOfAFrameIncludesThatFramesGui) {
    app->createObject("HUD").AddComponent<LabelDrawer>();
    app->frames(1, 1.0f / 60.0f);
    // Added once the HUD is already being drawn, so the capture is the only thing that starts
    // late. Two frames give the coroutine time to start and reach the end of a frame.
    auto& cap = app->createObject("Capture").AddComponent<EndOfFrameCapture>();
    app->frames(2, 1.0f / 60.0f);
    // Stops here if the coroutine never finished, since the loop below would otherwise read pixels
    // from an empty bitmap.
    ASSERT_TRUE(cap.done);
    int textPixels = 0;
    for (int y = static_cast<int>(kLabel.y); y < static_cast<int>(kLabel.yMax()); ++y)
        for (int x = static_cast<int>(kLabel.x); x < static_cast<int>(kLabel.xMax()); ++x) {
            Color32 p = cap.shot.at(x, y);
            if (p.r > 200 && p.g > 200 && p.b > 200) ++textPixels;
        }
    EXPECT_GT(textPixels, 150);
}

TEST_F(WindowFixture, MovedBoxAndSwappedMaterialShowInTheNextFrame) {
    // Draws the box in its old place and colour first, so the checks below prove that a change to
    // something already drawn is picked up.
    app->frames(2, 1.0f / 60.0f);
    box->transform().setPosition({-1.5f, 0.5f, 0});
    // Changes the colour inside the existing material; neither the material nor the renderer is
    // told about it.
    box->GetComponent<MeshRenderer>()->material->color = Color::green();
    // A single frame has to be enough for both changes to show.
    app->frames(1, 1.0f / 60.0f);
    Bitmap shot = ScreenCapture::CaptureScreenshotAsImage(*app);
    Vector3 s = camera->WorldToScreenPoint(box->transform().position());
    Color32 p = shot.at(static_cast<int>(s.x), kH - 1 - static_cast<int>(s.y));
    EXPECT_GT(p.g, 150);
    EXPECT_LT(p.r, 80);
    // The place the box left must show background again, which proves it was moved and not drawn
    // twice.
    Vector3 old = camera->WorldToScreenPoint({1.5f, 0.5f, 0});
    EXPECT_TRUE(isBackground(shot.at(static_cast<int>(old.x), kH - 1 - static_cast<int>(old.y)), camera->backgroundColor));
}

TEST_F(WindowFixture, PointLightsLightSurfacesOnlyAtQualityLevelsThatAllowThem) {
    // With the sun off, the point light is the only light that changes between the measurements.
    app->Find("Sun")->GetComponent<Light>()->setEnabled(false);
    // White reflects all three channels, so the sum below reacts to the whole colour of the light.
    box->GetComponent<MeshRenderer>()->material->color = Color::white();
    GameObject& flash = app->createObject("Muzzle Flash");
    // The light hangs 1.2 in front of the box's centre, 0.7 in front of its front face and well
    // inside its range of 6.
    flash.transform().setPosition(box->transform().position() + Vector3{0, 0, -1.2f});
    auto& light = flash.AddComponent<Light>(LightType::Point);
    light.range = 6;
    light.intensity = 3;
    light.color = {1.0f, 0.8f, 0.4f, 1};
    // Draws fresh frames under the current settings and returns red + green + blue, 0 to 765, at
    // the middle of the front face. The frames have to run in here, or the capture would still
    // show the previous setting.
    auto brightness = [&] {
        app->frames(2, 1.0f / 60.0f);
        Bitmap shot = ScreenCapture::CaptureScreenshotAsImage(*app);
        Vector3 s = camera->WorldToScreenPoint(box->transform().position() + Vector3{0, 0, -0.5f});
        Color32 p = shot.at(static_cast<int>(s.x), kH - 1 - static_cast<int>(s.y));
        return p.r + p.g + p.b;
    };
    // The lowest level allows no pixel lights, so the enabled point light must add nothing.
    QualitySettings::SetQualityLevel(*app, 0);
    int unlit = brightness();
    QualitySettings::SetQualityLevel(*app, 5);
    int lit = brightness();
    light.setEnabled(false);
    int off = brightness();
    EXPECT_GT(lit, unlit + 150) << unlit << " vs " << lit;
    // An exact match: a light the quality level leaves out and a light that is switched off must
    // give the same pixel.
    EXPECT_EQ(off, unlit);
}

TEST_F(WindowFixture, TheSunCastsShadowsAtQualityLevelsThatAllowThem) {
    // A box hovering over a floor, lit from straight above: the floor under it is in its shadow.
    auto* sun = app->Find("Sun");
    // A pitch of 90 degrees turns the light's forward direction straight down, so the shadow falls
    // right below the box.
    sun->transform().setEulerAngles({90, 0, 0});
    sun->GetComponent<Light>()->shadows = LightShadows::Hard;
    // The box now spans y 1 to 2. Its underside is level with the camera, so it does not hide the
    // floor beneath it.
    box->transform().setPosition({0, 1.5f, 0});
    GameObject& floor = app->createObject("Floor");
    // A thickness of 0.1 centred at -0.05 puts the floor's upper surface at y = 0, the height of
    // the points sampled below.
    floor.transform().setPosition({0, -0.05f, 0});
    floor.transform().localScale = {20, 0.1f, 20};
    floor.AddComponent<MeshRenderer>(Mesh::Box(), Material::make(Color::white()));
    // Reads the picture already on screen and runs no frame itself, so call frames() after each
    // change of settings and before this.
    auto floorAt = [&](Vector3 p) {
        Bitmap shot = ScreenCapture::CaptureScreenshotAsImage(*app);
        Vector3 s = camera->WorldToScreenPoint(p);
        Color32 c = shot.at(static_cast<int>(s.x), kH - 1 - static_cast<int>(s.y));
        return c.r + c.g + c.b;
    };
    // The first point lies inside the box's footprint of 0.5 to each side, the second well outside
    // it. Both have the same depth, so they differ only in shadow.
    const Vector3 under{0, 0, -0.2f}, beside{2.5f, 0, -0.2f};
    QualitySettings::SetQualityLevel(*app, 0);
    app->frames(2, 1.0f / 60.0f);
    // Without shadows both points are nearly the same, 12 out of a possible 765 apart at most.
    EXPECT_NEAR(floorAt(under), floorAt(beside), 12) << "no shadows at the lowest level";
    QualitySettings::SetQualityLevel(*app, 3);
    app->frames(2, 1.0f / 60.0f);
    // The shadowed point must be darker by more than 100 in the channel sum, well beyond the
    // tolerance above.
    EXPECT_LT(floorAt(under) + 100, floorAt(beside)) << floorAt(under) << " vs " << floorAt(beside);
}

TEST_F(WindowFixture, ScreenSettingsReachTheWindowAndItsRealSizeComesBack) {
    app->frames(1, 1.0f / 60.0f);
    ScreenSettings::SetResolution(*app, 800, 600, false);
    // The new size is only checked after frames have run, once the window has had a chance to take
    // it up and report back.
    app->frames(2, 1.0f / 60.0f);
    EXPECT_EQ(app->screen().width, 800);
    EXPECT_EQ(app->input().screenHeight(), 600);
    // The captured picture must have the new width too, so what is drawn follows the window and
    // not just the stored setting.
    EXPECT_EQ(ScreenCapture::CaptureScreenshotAsImage(*app).width, 800);
    // Full screen takes the whole display (the Xvfb screen is 1280 x 720).
    ScreenSettings::setFullScreen(*app, true);
    app->frames(3, 1.0f / 60.0f);
    EXPECT_EQ(app->screen().width, 1280);
    EXPECT_EQ(app->screen().height, 720);
    // Leaving full screen has to bring back the requested window size and not keep that of the
    // display.
    ScreenSettings::SetResolution(*app, kW, kH, false);
    app->frames(3, 1.0f / 60.0f);
    EXPECT_EQ(app->screen().width, kW);
    EXPECT_FALSE(ScreenSettings::resolutions(*app).empty());
}

TEST_F(WindowFixture, InjectedClickOnAUiButtonRunsItsListOnce) {
    GameObject& canvasObj = app->createObject("Canvas");
    canvasObj.AddComponent<Canvas>();
    GameObject& buttonObj = app->createObject("Play", &canvasObj);
    auto& rt = buttonObj.AddComponent<RectTransform>();
    // The centre of the window must fall inside these 200 x 60 units, since that is where the
    // click goes.
    rt.sizeDelta = {200, 60};
    buttonObj.AddComponent<Image>(Color(0.1f, 0.6f, 0.1f, 1));
    auto& button = buttonObj.AddComponent<Button>();
    int clicks = 0;
    button.onClick.AddListener([&] { ++clicks; });
    GameObject& label = app->createObject("Label", &buttonObj);
    // The label covers the whole button and lies on top of it, so the click below lands on the
    // text first and must still count for the button.
    label.AddComponent<RectTransform>().fill();
    auto& text = label.AddComponent<Text>("Play");
    text.alignment = TextAnchor::MiddleCenter;
    text.fontSize = 28;
    text.color = Color::white();

    app->frames(2, 1.0f / 60.0f);
    // The exact centre is the same point whether y is counted from the top or from the bottom.
    app->input().click({kW / 2.0f, kH / 2.0f});
    // Extra frames let the press and the release both go through, and would expose a click that is
    // reported again in a later frame.
    app->frames(4, 1.0f / 60.0f);
    EXPECT_EQ(clicks, 1);
    // The button is drawn where the canvas placed it: its green background at the centre.
    Bitmap shot = ScreenCapture::CaptureScreenshotAsImage(*app);
    // 80 pixels left of the centre is still inside the button's half width of 100 but clear of the
    // short text in the middle.
    Color32 p = shot.at(kW / 2 - 80, kH / 2);
    EXPECT_GT(p.g, p.r + 40);
}

}  // namespace
}  // namespace bm
