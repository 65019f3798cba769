/*
 * Registers two scenes built by the same code and told apart by the beacon's speed, which also
 * chooses day or night. In both, the beacon turns a little each frame and reports its full turns,
 * while the director's routine times the events and ends the scene: "Demo" leads to "Demo Night",
 * which quits the app. Both components write to the stream given at registration, which is held by
 * reference and so must outlive the scenes.
 */
#include "app/brakmoor/DemoScene.h"

#include <iomanip>
#include <ostream>
#include <sstream>

#include "platform/core/App.h"
#include "platform/gui/Gui.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/MeshRenderer.h"

namespace bm {
namespace {

std::string stamp(App& app) {
    // A stream of its own keeps the fixed two-decimal format from sticking to the caller's output.
    std::ostringstream s;
    s << "[t=" << std::fixed << std::setprecision(2) << app.time().time << "s frame " << app.time().frameCount << "] ";
    return s.str();
}

class Beacon : public Component {
public:
    std::ostream* out = nullptr;
    float degreesPerSecond = 90;
    int turns = 0;
    float turned = 0;

    void Update() override {
        float step = degreesPerSecond * app().time().deltaTime;
        transform().Rotate(Vector3{0, step, 0});
        turned += step;
        if (turned >= 360) {
            // Subtracting 360 instead of resetting to zero carries the overshoot into the next
            // turn, so the count does not drift. At 180 degrees per second and 1/60 s frames a
            // step is about 3 degrees, or some 120 frames a turn. One turn at most is counted per
            // frame.
            turned -= 360;
            ++turns;
            *out << stamp(app()) << name() << " completed turn " << turns << ", facing "
                 << transform().forward() << "\n";
        }
    }
};

class Director : public Component {
public:
    std::ostream* out = nullptr;

    void Start() override {
        *out << stamp(app()) << "scene \"" << app().sceneName() << "\" started with " << app().rootObjects().size()
             << " objects\n";
        StartCoroutine(Script());
    }

    Routine Script() {
        co_await seconds(1.0);
        GameObject& crate = app().createObject("Crate");
        crate.transform().setPosition({0, 5, 0});
        *out << stamp(app()) << "spawned Crate at " << crate.transform().position() << ", destroying it in 0.5s\n";
        app().Destroy(crate, 0.5);
        // The delayed Destroy leaves the crate in place for now, so the routine watches it through
        // a Ref, which tests false once the object is gone; the plain reference must not be used
        // after that.
        Ref<GameObject> watch(crate);
        while (watch) co_await nextFrame();
        *out << stamp(app()) << "Crate is gone\n";
        co_await seconds(4.0);
        // Reached about 1 + 0.5 + 4 = 5.5 s into the scene, when the beacon has made two full
        // turns at 180 degrees per second or five at 360. The name must match the one registered
        // below, or the scene quits instead of moving on.
        if (app().sceneName() == "Demo") {
            *out << stamp(app()) << "loading scene \"Demo Night\"\n";
            AsyncOperation op = app().LoadSceneAsync("Demo Night");
            co_await op;
        } else {
            *out << stamp(app()) << "demo finished\n";
            app().Quit();
        }
    }
};

// What the window shows: the frame counter and the scene's name in the top-left corner.
class DemoLabel : public Component {
public:
    void OnGUI() override {
        GuiStyle style("demolabel");
        style.normal.textColor = Color::white();
        style.fontSize = 22;
        gui().Label({16, 12, 600, 32}, "Brakmoor - " + app().sceneName() + " - frame " + std::to_string(app().time().frameCount), style);
    }
};

void buildView(App& app, bool night) {
    GameObject& cam = app.createObject("Main Camera");
    cam.setTag("MainCamera");
    cam.transform().setPosition({0, 3, -8});
    cam.transform().LookAt(Vector3{0, 0.5f, 0});
    auto& camera = cam.AddComponent<Camera>();
    if (night) camera.backgroundColor = {0.05f, 0.06f, 0.12f, 1};
    GameObject& sun = app.createObject("Sun");
    sun.transform().setEulerAngles({50, -30, 0});
    auto& light = sun.AddComponent<Light>(LightType::Directional);
    light.intensity = night ? 0.25f : 1.0f;
    light.shadows = LightShadows::Hard;
    GameObject& floor = app.createObject("Floor");
    floor.transform().setPosition({0, -0.05f, 0});
    floor.transform().localScale = {14, 0.1f, 14};
    floor.AddComponent<MeshRenderer>(Mesh::Box(), Material::make({0.45f, 0.47f, 0.42f, 1}));
    const Color colours[] = {Color::red(), {0.2f, 0.5f, 1.0f, 1}, {1.0f, 0.8f, 0.2f, 1}};
    for (int i = 0; i < 3; ++i) {
        GameObject& box = app.createObject("Box " + std::to_string(i + 1));
        // The three boxes stand at x = -2.5, 0 and 2.5, turned by 0, 20 and 40 degrees.
        box.transform().setPosition({-2.5f + 2.5f * static_cast<float>(i), 0.5f, 0});
        box.transform().setEulerAngles({0, 20.0f * static_cast<float>(i), 0});
        box.AddComponent<MeshRenderer>(Mesh::Box(), Material::make(colours[i]));
    }
    GameObject& lamp = app.createObject("Lamp");
    lamp.transform().setPosition({0, 1.5f, -1.5f});
    auto& point = lamp.AddComponent<Light>(LightType::Point);
    point.color = {1.0f, 0.7f, 0.4f, 1};
    point.range = 6;
    point.intensity = night ? 2.0f : 0.8f;
    app.createObject("Label").AddComponent<DemoLabel>();
}

void buildDemo(App& app, std::ostream& out, float speed) {
    // The speed doubles as the night switch: 180 gives the day view, 360 the night one. A new
    // scene's speed falls on one side of 200 too.
    buildView(app, speed > 200);
    GameObject& beacon = app.createObject("Beacon");
    beacon.transform().setPosition({0, 1.6f, 0});
    beacon.transform().localScale = {0.3f, 1.2f, 0.3f};
    beacon.AddComponent<MeshRenderer>(Mesh::Capsule(), Material::make({0.9f, 0.9f, 0.95f, 1}));
    auto& b = beacon.AddComponent<Beacon>();
    // Update writes through this pointer without a check, so it has to be set before the
    // component's first frame; the same holds for the director's Start.
    b.out = &out;
    b.degreesPerSecond = speed;
    auto& d = app.createObject("Director").AddComponent<Director>();
    d.out = &out;
}

}  // namespace

void registerDemoScenes(App& app, std::ostream& out) {
    app.scenes().add(0, "Demo", [&out](App& a) { buildDemo(a, out, 180); });
    app.scenes().add(1, "Demo Night", [&out](App& a) { buildDemo(a, out, 360); });
}

}  // namespace bm
