#pragma once
// A part of the engine that joins the frame loop at fixed points (physics, rendering, the
// room-service glue). Systems are owned by the App and called in the order they were added.
namespace bm {

class App;

class AppSystem {
public:
    virtual ~AppSystem() = default;
    // Frame step 1, after input events are taken: deliver what arrived between frames.
    virtual void beginFrame(App&) {}
    // Frame step 2, after every FixedUpdate of one fixed step (the physics step and its callbacks).
    virtual void fixedStep(App&, float /*dt*/) {}
    // Frame step 6: draw the 3D view.
    virtual void render(App&) {}
    // After the GUI passes, with the frame's draw list complete (present the frame).
    virtual void endFrame(App&) {}
    // Just before the objects of the old scene are destroyed by a scene load, and after the new
    // scene has been built.
    virtual void sceneUnloading(App&) {}
    virtual void sceneLoaded(App&) {}
};

}  // namespace bm
