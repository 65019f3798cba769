#pragma once
// Base of every outside kit (ad mediation, analytics, push, sign-in, game services, reward timers,
// display). Kits live on the App inside the Kits system, which calls these hooks on the main thread:
// frame() in frame step 1 (after input, before Start and Update), sceneLoaded() after a scene was
// built. Delays of local implementations run on the App's clock inside frame().
namespace bm {

class App;

class Kit {
public:
    virtual ~Kit() = default;
    virtual void frame(App&) {}
    virtual void sceneLoaded(App&) {}
};

}  // namespace bm
