/*
 * Gives the physics tests a common fixture: a fresh App with its own physics world for each test,
 * short builders for objects, and a component that logs contact callbacks. GoogleTest constructs a
 * new fixture object per test, so objects, layers and ignored pairs do not carry over. Tests build
 * a scene, call steps() to let time pass, and read transforms, bodies or logs.
 */
#pragma once
// A small world for physics tests: an App with the physics system and builders for boxes, spheres
// and bodies placed at given points.
#include <string>
#include <vector>

#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/Collision.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"
#include "tests/fixtures/TestApp.h"

namespace bm::test {

// Counts the contact callbacks its object receives.
class ContactRecorder : public Component {
public:
    std::vector<std::string> events;  // "enter:<other>", "exit:<other>", "hit:<other>"
    // Copies, pushed together with each "hit:" entry, so the n-th element belongs to the n-th hit.
    std::vector<Collision> collisions;
    void OnTriggerEnter(Collider& other) override { events.push_back("enter:" + other.gameObject().name()); }
    void OnTriggerExit(Collider& other) override { events.push_back("exit:" + other.gameObject().name()); }
    void OnCollisionEnter(const Collision& c) override {
        events.push_back("hit:" + c.gameObject->name());
        collisions.push_back(c);
    }
};

struct PhysicsFixture : ::testing::Test {
    // The order of these members matters: the App needs the directory's path, and the world comes
    // from the App. Destruction runs in reverse, so the App goes before its directory.
    TempDir dir;
    App app{testOptions(dir.path())};
    PhysicsWorld& world = installPhysics(app);

    // The size is in full edge lengths: height 1 centred at y = -0.5 puts the top at y = 0.
    // Without a parent, the local position is also the world position.
    GameObject& box(const std::string& name, Vector3 position, Vector3 size, bool trigger = false) {
        GameObject& g = app.createObject(name);
        g.transform().localPosition = position;
        auto& c = g.AddComponent<BoxCollider>(size);
        c.isTrigger = trigger;
        return g;
    }
    GameObject& sphere(const std::string& name, Vector3 position, float radius, bool trigger = false) {
        GameObject& g = app.createObject(name);
        g.transform().localPosition = position;
        auto& c = g.AddComponent<SphereCollider>(radius);
        c.isTrigger = trigger;
        return g;
    }
    // A dynamic sphere body without gravity unless asked.
    Rigidbody& ball(const std::string& name, Vector3 position, float radius = 0.5f, float mass = 1, bool gravity = false) {
        GameObject& g = sphere(name, position, radius);
        auto& rb = g.AddComponent<Rigidbody>();
        rb.mass = mass;
        rb.useGravity = gravity;
        return rb;
    }
    // Each frame lasts exactly one fixed step, so the number of frames is also the number of
    // physics steps.
    void steps(int n) { app.frames(n, app.time().fixedDeltaTime); }
};

}  // namespace bm::test
