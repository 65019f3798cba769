#pragma once
// Gives the player control (motor, weapon slots with the selected weapon, and, for the local
// player's character, both look components) only while the scene's control switch object
// (tagged "EnableHelper") is active; checked every fixed step. The switch object is looked up
// including inactive objects, so it is held before the room controller activates it and control
// returns at the first fixed step after activation. A character whose root carries a network
// view that is not the local player's never gets its look components enabled; one without a
// network view counts as the local player's.
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace bm {

class CharacterMotor;
class WeaponManager;
class FPSMouseLook;

class EnableHelper : public Component {
public:
    EnableHelper() = default;
    // Out of line: the references' types are complete only in the source file.
    EnableHelper(const EnableHelper& other);

    Ref<CharacterMotor> motor;
    Ref<WeaponManager> weaponManager;
    Ref<FPSMouseLook> bodyLook;
    Ref<FPSMouseLook> viewLook;
    Ref<GameObject> enablerReferenceObject;

    bool isLocalPlayer() const;

    void Awake() override;
    void Start() override;
    void FixedUpdate() override;

private:
    void findReferences();
    GameObject* findSwitch() const;
};

}  // namespace bm
