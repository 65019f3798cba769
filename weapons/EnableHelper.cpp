/*
 * Acts as a gate that compares the control switch object with the character's components each
 * fixed step and changes them only where they disagree. References are filled in at Awake and
 * again at Start, and those already set are kept. While no switch object is found, the character
 * has no control.
 */
#include "weapons/EnableHelper.h"

#include "character/CharacterMotor.h"
#include "character/FPSMouseLook.h"
#include "platform/core/App.h"
#include "platform/net/view/NetworkView.h"
#include "weapons/WeaponManager.h"
#include "weapons/WeaponScript.h"

namespace bm {

EnableHelper::EnableHelper(const EnableHelper& other) = default;

namespace {
constexpr const char* kSwitchTag = "EnableHelper";
}

void EnableHelper::findReferences() {
    GameObject& root = gameObject().root();
    if (!motor) motor = root.GetComponent<CharacterMotor>();
    if (!weaponManager) weaponManager = root.GetComponentInChildren<WeaponManager>(true);
    if (!bodyLook || !viewLook) {
        auto looks = root.GetComponentsInChildren<FPSMouseLook>(true);
        // The order of the search decides the roles: the first look component found is the body's
        // and the second the view's. With just one, viewLook stays empty and FixedUpdate leaves
        // both looks alone.
        if (!bodyLook && looks.size() > 0) bodyLook = looks[0];
        if (!viewLook && looks.size() > 1) viewLook = looks[1];
    }
}

void EnableHelper::Awake() { findReferences(); }

GameObject* EnableHelper::findSwitch() const {
    GameObject* found = nullptr;
    // Returning false ends the walk at the first match. Objects already destroyed are passed over.
    app().forEachObject([&](GameObject& g) {
        if (!found && g.CompareTag(kSwitchTag) && !g.isDestroyed()) found = &g;
        return !found;
    });
    return found;
}

void EnableHelper::Start() {
    findReferences();
    enablerReferenceObject = findSwitch();
}

bool EnableHelper::isLocalPlayer() const {
    const auto* view = gameObject().root().GetComponent<NetworkView>();
    return !view || view->isMine();
}

void EnableHelper::FixedUpdate() {
    WeaponManager* manager = weaponManager.get();
    WeaponScript* weapon = manager ? manager->SelectedWeapon.get() : nullptr;
    FPSMouseLook* look1 = bodyLook.get();
    FPSMouseLook* look2 = viewLook.get();
    if (enablerReferenceObject && enablerReferenceObject->activeInHierarchy()) {
        if (motor) motor->canControl = true;
        // Manager and weapon are switched as a pair, when both are off. With no weapon selected,
        // neither is touched.
        if (manager && !manager->enabled() && weapon && !weapon->enabled()) {
            weapon->setEnabled(true);
            manager->setEnabled(true);
        }
        if (isLocalPlayer() && look1 && look2 && !look1->enabled() && !look2->enabled()) {
            look1->setEnabled(true);
            look2->setEnabled(true);
        }
    } else {
        if (motor) motor->canControl = false;
        if (manager && manager->enabled() && weapon && weapon->enabled()) {
            weapon->setEnabled(false);
            manager->setEnabled(false);
        }
        // Unlike enabling, this does not ask whose character it is, so other players' looks are
        // switched off too.
        if (look1 && look2 && look1->enabled() && look2->enabled()) {
            look1->setEnabled(false);
            look2->setEnabled(false);
        }
    }
    // Looked up again while the reference is empty. As this comes after the checks, a switch found
    // here takes effect at the next fixed step.
    if (!enablerReferenceObject) enablerReferenceObject = findSwitch();
}

}  // namespace bm
