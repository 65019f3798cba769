/*
 * Passes fixed steps and scene unloads on to the physics world, and installs at most one physics
 * system per App.
 */
#include "platform/physics/PhysicsSystem.h"

#include "platform/core/App.h"

namespace bm {

void PhysicsSystem::fixedStep(App&, float dt) { world_->step(dt); }

void PhysicsSystem::sceneUnloading(App&) { world_->dropScene(); }

PhysicsWorld& installPhysics(App& app) {
    if (auto* s = app.system<PhysicsSystem>()) return s->world();
    return app.addSystem(std::make_unique<PhysicsSystem>()).world();
}

}  // namespace bm
