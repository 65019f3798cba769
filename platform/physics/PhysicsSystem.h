#pragma once
// Joins the App's physics world to the frame loop: the world steps after every FixedUpdate of a
// fixed step and drops the old scene's bodies when a scene is unloaded.
#include <memory>

#include "platform/core/AppSystem.h"
#include "platform/physics/PhysicsWorld.h"

namespace bm {

class App;

class PhysicsSystem : public AppSystem {
public:
    PhysicsSystem() : world_(std::make_shared<PhysicsWorld>()) {}
    PhysicsWorld& world() { return *world_; }
    const std::shared_ptr<PhysicsWorld>& sharedWorld() const { return world_; }

    void fixedStep(App& app, float dt) override;
    void sceneUnloading(App& app) override;

private:
    std::shared_ptr<PhysicsWorld> world_;
};

// Adds the physics system to the App unless it has one; returns its world.
PhysicsWorld& installPhysics(App& app);

}  // namespace bm
