#include "app/brakmoor/DemoScene.h"

#include <iomanip>
#include <ostream>
#include <sstream>

#include "platform/core/App.h"

namespace bm {
namespace {

std::string stamp(App& app) {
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
        Ref<GameObject> watch(crate);
        while (watch) co_await nextFrame();
        *out << stamp(app()) << "Crate is gone\n";
        co_await seconds(4.0);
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

void buildDemo(App& app, std::ostream& out, float speed) {
    GameObject& beacon = app.createObject("Beacon");
    auto& b = beacon.AddComponent<Beacon>();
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
