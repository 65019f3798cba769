// Frames per second of a full match view: 30 capsule characters, a map of 500 boxes and a full
// heads-up display, at 1280 x 720 in a real window (run under Xvfb with Mesa's llvmpipe).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "platform/core/App.h"
#include "platform/gui/Gui.h"
#include "platform/gui/ui/Button.h"
#include "platform/gui/ui/Canvas.h"
#include "platform/gui/ui/Image.h"
#include "platform/gui/ui/RectTransform.h"
#include "platform/gui/ui/Text.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Renderer.h"

namespace bm {
namespace {

// Everything the match HUD draws at once: health, ammo, the kill feed, the scoreboard, chat, the
// crosshair and the touch controls.
class FullHud : public Component {
public:
    // Held by shared_ptr for the component's lifetime, so the reference handed to DrawTexture on
    // each OnGUI call has a live texture behind it.
    std::shared_ptr<Texture> crosshair = Texture::create(32, 32, Color::white());
    std::vector<std::string> feed, cells, chat, buttons;
    // Builds the strings once, which keeps formatting and allocation out of the measured frames.
    // The counts must match the loops in OnGUI, which index these vectors without a bounds check.
    void Start() override {
        for (int i = 0; i < 5; ++i) feed.push_back(std::string("Player") += std::to_string(i) += " [MK16] Bot");
        // Cells are stored row by row, four to a row, so row r and column c sit at r * 4 + c. Row
        // 2, column 3 is the text "9" at index 11.
        for (int r = 0; r < 12; ++r)
            for (int c = 0; c < 4; ++c) cells.push_back(c == 0 ? std::string("Player ") += std::to_string(r) : std::to_string(r * 3 + c));
        for (int i = 0; i < 6; ++i) chat.push_back(std::string("Player") += std::to_string(i) += ": good game, well played");
        for (int i = 0; i < 6; ++i) buttons.push_back(std::string("B") += std::to_string(i));
    }
    // Submits all widgets again on each call, at pixel positions for the 1280 x 720 that scene()
    // asks of the renderer. A change of resolution there needs the same change to w and h here.
    void OnGUI() override {
        Gui& g = gui();
        const float w = 1280, h = 720;
        g.Box({w - 220, h - 55, 100, 45}, "HP | 100");
        g.Box({w - 110, h - 55, 100, 45}, "30 / 90");
        for (int i = 0; i < 5; ++i) g.Label({w - 330, 10.0f + 22 * i, 320, 22}, feed[static_cast<std::size_t>(i)]);
        g.Box({340, 120, 600, 420}, "Scoreboard");
        // The last cell (r = 11, c = 3) starts at 770, 480 and ends at 910, 508, inside the
        // scoreboard box, which ends at 940, 540.
        for (int r = 0; r < 12; ++r)
            for (int c = 0; c < 4; ++c) g.Label({350.0f + 140 * c, 150.0f + 30 * r, 140, 28}, cells[static_cast<std::size_t>(r * 4 + c)]);
        for (int i = 0; i < 6; ++i) g.Label({10, 420.0f + 22 * i, 400, 22}, chat[static_cast<std::size_t>(i)]);
        // Taking off half of the 32-pixel texture centres it: its corner lands at 624, 344.
        g.DrawTexture({w / 2 - 16, h / 2 - 16, 32, 32}, crosshair->ref());
        for (int i = 0; i < 6; ++i) g.Button({w - 90.0f, 200.0f + 70 * i, 80, 60}, buttons[static_cast<std::size_t>(i)]);
        // The text and the slider value are constants passed on each call, so this component
        // carries no edit over to the next frame.
        g.TextField({10, 560, 300, 26}, "chat message", 60);
        g.HorizontalSlider({10, 600, 200, 20}, 0.5f, 0, 1);
    }
};

// The app is owned here; the renderer is a plain pointer that this code does not delete. A null
// renderer means that installRenderer failed.
struct Scene {
    std::unique_ptr<App> app;
    Renderer* renderer = nullptr;
};

// Builds the scene on the first call and hands out the same one afterwards. The benchmark library
// may call BM_MatchFrame several times while it looks for an iteration count, and only the first
// call pays for the setup. A failed setup is kept too, so later calls are skipped as well.
Scene& scene() {
    static Scene s = [] {
        Scene out;
        AppOptions o;
        o.headless = false;
        o.profileDir = std::filesystem::temp_directory_path() / "brakmoor-bench-render";
        out.app = std::make_unique<App>(o);
        App& app = *out.app;
        RenderOptions ro;
        ro.width = 1280;
        ro.height = 720;
        out.renderer = installRenderer(app, ro);
        // Leaves the app without any objects; callers have to test renderer before they use the
        // scene.
        if (!out.renderer) return out;
        GameObject& cam = app.createObject("Main Camera");
        cam.setTag("MainCamera");
        cam.transform().setPosition({0, 6, -30});
        cam.transform().LookAt(Vector3{0, 0, 10});
        cam.AddComponent<Camera>().farClipPlane = 300;
        GameObject& sun = app.createObject("Sun");
        sun.transform().setEulerAngles({50, -30, 0});
        sun.AddComponent<Light>(LightType::Directional);
        // The lamps stand at x = -15, -5, 5 and 15. With a range of 12 and a spacing of 10,
        // neighbouring lights overlap.
        for (int i = 0; i < 4; ++i) {
            GameObject& p = app.createObject("Lamp");
            p.transform().setPosition({-15.0f + 10 * i, 3, 5});
            auto& l = p.AddComponent<Light>(LightType::Point);
            l.range = 12;
        }
        // The boxes share one mesh and two materials, and the characters share one mesh, but each
        // character gets a material of its own. Changing this sharing changes what the draw count
        // measures.
        auto box = Mesh::Box();
        auto capsule = Mesh::Capsule(0.4f, 1.8f);
        auto wall = Material::make({0.6f, 0.58f, 0.55f, 1});
        auto crate = Material::make({0.55f, 0.4f, 0.25f, 1});
        for (int i = 0; i < 500; ++i) {
            GameObject& b = app.createObject("Box");
            // A grid of 25 columns and 20 rows, three units apart: x runs from -36 to 36 and z
            // from -10 to 47. Box 37 is column 12 of row 1, at x = 0, z = -7.
            float x = static_cast<float>((i % 25) * 3 - 36), z = static_cast<float>((i / 25) * 3 - 10);
            // Height above the ground repeats every 3 boxes and vertical scale every 4, so the
            // same pair comes back after 12.
            b.transform().setPosition({x, 0.5f + static_cast<float>(i % 3), z});
            b.transform().localScale = {1.5f, 1.0f + static_cast<float>(i % 4), 1.5f};
            b.AddComponent<MeshRenderer>(box, i % 2 ? wall : crate);
        }
        for (int i = 0; i < 30; ++i) {
            GameObject& c = app.createObject("Character");
            // Three rows of ten, x from -12 to 10.5 and z at -4, 0 and 4. The y of 0.9 is half the
            // 1.8 given to the capsule mesh.
            c.transform().setPosition({static_cast<float>(i % 10) * 2.5f - 12, 0.9f, static_cast<float>(i / 10) * 4 - 4});
            c.AddComponent<MeshRenderer>(capsule, Material::make(i % 2 ? Color::cyan() : Color::red()));
        }
        app.createObject("HUD").AddComponent<FullHud>();
        GameObject& canvas = app.createObject("Canvas");
        canvas.AddComponent<Canvas>();
        for (int i = 0; i < 8; ++i) {
            GameObject& b = app.createObject(std::string("Touch ") += std::to_string(i), &canvas);
            auto& rt = b.AddComponent<RectTransform>();
            // Both anchors lie on the same point, so sizeDelta is the button's full size. The
            // 90-unit spacing leaves gaps of 10 between buttons 80 wide, the last one at x = 710.
            rt.setAnchors({0, 0}, {0, 0});
            rt.anchoredPosition = {80.0f + 90 * i, 60};
            rt.sizeDelta = {80, 80};
            b.AddComponent<Image>(Color(1, 1, 1, 0.3f));
            b.AddComponent<Button>();
        }
        return out;
    }();
    return s;
}

// Each iteration advances the game by a fixed 1/60 s however long it takes to draw, so a slow
// machine simulates the same steps as a fast one.
void BM_MatchFrame(benchmark::State& state) {
    Scene& s = scene();
    if (!s.renderer) {
        state.SkipWithError("no window: run under xvfb-run");
        return;
    }
    for (auto _ : state) {
        s.app->frame(1.0f / 60.0f);
        // The frame counts once its pixels are done; reading one back waits for the rasteriser.
        s.renderer->finish();
    }
    // A rate counter is divided by the measured time, which UseRealTime makes wall time: 300
    // iterations in 3 s report 100.
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    // Read once after the loop, so these are the renderer's figures as they stand then, not
    // averages over the run.
    state.counters["scene_draws"] = s.renderer->stats().sceneDrawCalls;
    state.counters["gui_entries"] = s.renderer->stats().guiEntries;
}
// Wall time is used because the software rasteriser works on threads of its own, which the main
// thread's CPU time would leave out.
BENCHMARK(BM_MatchFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

}  // namespace
}  // namespace bm
