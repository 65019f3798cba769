#pragma once
// The feel suite's shooting range: the game's content on the first shipped map, with a flat test
// floor above the map where walls and targets are put up per test, and the shipped player
// character spawned on it. Frames run at a fixed step of 1 / fps; everything the player does goes
// through injected input.
#include <string>
#include <vector>

#include "platform/core/App.h"
#include "platform/core/Component.h"
#include "platform/math/Vector3.h"
#include "platform/input/KeyCode.h"
#include "tests/fixtures/TestApp.h"

namespace bm {
class Camera;
class WeaponManager;
class WeaponScript;
}  // namespace bm

namespace bm::feel {

// A target's ears: every "ApplyDamage" that reaches this object (sent upwards from any collider
// below it).
class DamageCounter : public Component {
public:
    std::vector<float> hits;
    void Awake() override;
    void ApplyDamage(float damage);
    float total() const;
};

// The frame rates a desktop player plays at.
inline constexpr int kFrameRates[] = {30, 60, 144};

class FeelRange {
public:
    // The floor's top surface; the player stands on it at x = z = 0 facing +z.
    static constexpr float kFloorY = 100.0f;

    explicit FeelRange(int fps, std::uint64_t seed = 1);

    test::TempDir dir;
    App app;
    int fps;
    float dt;
    GameObject* player = nullptr;

    // Spawns the shipped player (team 1) standing at (x, floor, z) and lets him settle.
    GameObject& spawn(float x = 0, float z = 0, float yaw = 0);
    // A solid box on the range (centre and size in world units).
    GameObject& box(const std::string& name, Vector3 centre, Vector3 size, Vector3 euler = Vector3::zero());
    // A body-sized target: a solid box with a DamageCounter.
    DamageCounter& target(Vector3 centre, Vector3 size = Vector3(0.5f, 1.8f, 0.35f));

    void frame() { app.frame(dt); }
    // Frames for `seconds` of game time (at least one).
    void run(double seconds);
    // Presses a key for `seconds` (at least one frame) and releases it.
    void hold(KeyCode key, double seconds);
    void tap(KeyCode key) { hold(key, 0); }

    Camera& camera() const;
    WeaponManager& manager() const;
    WeaponScript& selected() const;
    // What a player does against the view kick: moves the mouse until the view is level again.
    void levelView();
    // Switches with key 2 (waiting out each switch) until `name` is selected and shown.
    bool select(const std::string& name);
    // Waits until no switch is running.
    void settleSwitch();
    // The selected weapon's muzzle in the camera's local space.
    Vector3 muzzleInCamera() const;
};

}  // namespace bm::feel
