/*
 * Builds the range a feel test plays on and drives it frame by frame through injected input. The
 * constructor loads the first built-in map and lays the test floor; spawn() must come next,
 * because the camera, weapon and view helpers all read the player it sets. Time passes only
 * through frame(), which run(), hold() and the switching helpers repeat, so waits are counted in
 * frames and not in real time. Damage sent to a target is collected by its DamageCounter, which
 * the tests read afterwards.
 */
#include "tests/feel/FeelRange.h"

#include <numeric>

#include "character/FPSMouseLook.h"
#include "content/Content.h"
#include "content/MapDefinition.h"
#include "match/RoomMultiplayerMenu.h"
#include "platform/core/GameObject.h"
#include "platform/input/Input.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/render/Camera.h"
#include "weapons/WeaponManager.h"
#include "weapons/WeaponScript.h"

namespace bm::feel {

void DamageCounter::Awake() { on("ApplyDamage", &DamageCounter::ApplyDamage); }
void DamageCounter::ApplyDamage(float damage) { hits.push_back(damage); }
// The 0.0f start value makes the sum a float; a plain 0 would cut off the fraction at every step.
float DamageCounter::total() const { return std::accumulate(hits.begin(), hits.end(), 0.0f); }

namespace {

GameObject* findAny(App& app, const std::string& name) {
    GameObject* found = nullptr;
    app.forEachObject([&](GameObject& g) {
        if (!found && g.name() == name) found = &g;
        return !found;
    });
    return found;
}

}  // namespace

// The header declares dir before app, so the folder exists when app's options take its path and it
// outlives app.
FeelRange::FeelRange(int framesPerSecond, std::uint64_t seed)
    : app(test::testOptions(dir.path(), seed)), fps(framesPerSecond), dt(1.0f / static_cast<float>(framesPerSecond)) {
    installPhysics(app);
    content::registerContent(app);
    app.LoadSceneNow(content::builtInMaps().front().name);
    // What a spawn does: the controls switch on and the overview camera goes.
    if (GameObject* helper = findAny(app, "EnableHelper")) helper->SetActive(true);
    if (GameObject* overview = findAny(app, "RoomCamera")) overview->SetActive(false);
    // One unit thick and centred half a unit down, so the top surface is exactly at kFloorY.
    box("RangeFloor", Vector3(0, kFloorY - 0.5f, 0), Vector3(400, 1, 400));
}

GameObject& FeelRange::spawn(float x, float z, float yaw) {
    player = app.InstantiateTemplate(content::kPlayerTeam1, Vector3(x, kFloorY + 1.05f, z), Quaternion::Euler(0, yaw, 0));
    frame();  // the room menu starts on its team choice
    // Choosing a team closes the room menu, and with it goes the input focus the menu holds.
    app.forEachObject([](GameObject& g) {
        if (auto* menu = g.GetComponent<RoomMultiplayerMenu>()) menu->Resume();
        return true;
    });
    run(1.0);  // lands, and the first weapon is taken
    return *player;
}

GameObject& FeelRange::box(const std::string& name, Vector3 centre, Vector3 size, Vector3 euler) {
    GameObject& g = app.createObject(name);
    g.transform().setPosition(centre);
    g.transform().setRotation(Quaternion::Euler(euler));
    g.AddComponent<BoxCollider>(size);
    return g;
}

DamageCounter& FeelRange::target(Vector3 centre, Vector3 size) {
    return box("Target", centre, size).AddComponent<DamageCounter>();
}

void FeelRange::run(double seconds) {
    // Rounds to the nearest frame count: 0.1 s is 3 frames at 30 fps and 14 at 144. The minimum of
    // one is what lets tap() pass 0 seconds and still have a frame with the key down.
    const int n = std::max(1, static_cast<int>(seconds * fps + 0.5));
    for (int i = 0; i < n; ++i) frame();
}

void FeelRange::hold(KeyCode key, double seconds) {
    app.input().press(key);
    run(seconds);
    app.input().release(key);
    frame();
}

void FeelRange::levelView() {
    for (FPSMouseLook* look : player->GetComponentsInChildren<FPSMouseLook>())
        if (look->axes == RotationAxes::MouseY && look->sensitivityY != 0) {
            // The axis value is chosen so that, times the sensitivity, it cancels the pitch: a
            // rotationY of 6 at sensitivity 2 needs -3. The check for zero sensitivity above
            // protects this division.
            app.input().setAxis("Mouse Y", -look->rotationY / look->sensitivityY);
            frame();
            app.input().clearAxis("Mouse Y");
            frame();
            return;
        }
}

Camera& FeelRange::camera() const { return *player->GetComponentInChildren<Camera>(); }
WeaponManager& FeelRange::manager() const { return *player->GetComponentInChildren<WeaponManager>(); }
WeaponScript& FeelRange::selected() const { return *manager().SelectedWeapon; }

void FeelRange::settleSwitch() {
    for (int i = 0; i < 10 * fps && manager().switching(); ++i) frame();
}

bool FeelRange::select(const std::string& name) {
    settleSwitch();
    // One more look than there are weapons, so the weapon reached by the last press is checked
    // too.
    for (std::size_t i = 0; i <= manager().allWeapons.size(); ++i) {
        if (selected().weaponName == name) {
            settleSwitch();
            run(0.5);  // the take-in
            return true;
        }
        tap(KeyCode::Alpha2);
        settleSwitch();
    }
    return false;
}

// Measured in the camera's own space, so walking or turning changes nothing as long as the weapon
// moves with the view.
Vector3 FeelRange::muzzleInCamera() const {
    const WeaponScript& w = selected();
    return camera().transform().InverseTransformPoint(w.firePoint->transform().position());
}

}  // namespace bm::feel
