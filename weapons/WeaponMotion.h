#pragma once
// The moving parts of a first-person weapon and what a shot throws out. It watches its weapon:
// with each shot (a new WeaponScript::lastShot) the cycling parts (bolt, slide, pump) run back and
// return, a spent case flies out of the ejection port, and a flash that the weapon does not show
// itself (shotguns, launchers) blinks at the muzzle; while the weapon reloads the reloading parts
// (magazine, a launcher's barrel) move out and back over the reload's time.
//
// Cases are a budgeted effect: at most `caseBudget` of this weapon's cases fly at once (the
// oldest goes when a new one would pass it), each for `caseLife` seconds.
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/math/Quaternion.h"
#include "platform/math/Vector3.h"

namespace bm {

class Material;
class Mesh;
class WeaponScript;

struct MovingPart {
    enum class When { Shot, Reload };
    Ref<GameObject> part;
    When when = When::Shot;
    Vector3 travel;  // local offset at the furthest point
    Vector3 turn;    // local Euler angles at the furthest point
    float from = 0, to = 1;  // share of the shot's cycle or of the reload it moves in
    Vector3 restPosition;
    Quaternion restRotation = Quaternion::identity();
};

class WeaponMotion : public Component {
public:
    Ref<WeaponScript> weapon;
    std::vector<MovingPart> parts;
    float cycleTime = 0.08f;   // a shot's cycle of the bolt or slide, seconds
    float reloadTime = 1.5f;   // the reload's length, seconds
    Ref<GameObject> ejectPort; // cases leave from here, to the weapon's right; none: no cases
    std::shared_ptr<Mesh> caseMesh;
    std::shared_ptr<Material> caseMaterial;
    int caseBudget = 8;
    float caseLife = 0.8f;
    Ref<GameObject> flash;     // a flash to blink with each shot, when the weapon shows none

    void Start() override;
    void LateUpdate() override;
    void OnDisable() override;

    // How far out a part is (0 at rest, 1 at its furthest) at `t`, a share of its event's time:
    // out over the first quarter of its window, held, and back over the last quarter.
    static float extent(float t, float from, float to);
    // Cases of this weapon in flight.
    std::size_t casesInFlight() const;

private:
    void ejectCase();
    void pose(double now);
    float nextJitter();  // -0.3 .. 0.3
    std::uint32_t jitterState_ = 0x2545f491u;
    float seenShot_ = -10;
    double shotAt_ = -10;
    double reloadAt_ = -10;
    bool reloading_ = false;
    double flashUntil_ = 0;
    mutable std::deque<Ref<GameObject>> cases_;
};

// A spent case in flight: it falls and spins, and goes after its life.
class SpentCase : public Component {
public:
    Vector3 velocity;
    Vector3 spin;  // degrees per second
    float life = 0.8f;
    void Update() override;
};

}  // namespace bm
