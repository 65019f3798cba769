#pragma once
// On the player's root: takes weapons and ammunition from pickup objects (WeaponItem) in the
// world. A pickup stands for a weapon by its object name (a weapon's weaponName). Entering the
// pickup of a carried weapon adds ammunition at once, unless the reserve is already at its limit;
// a weapon not yet carried is taken with the pick-up key F (through the touch controls), either
// replacing the weapon of the current slot (its world model is thrown out) or adding a slot; not
// while a weapon switch is running.
// Draws the pick-up prompt and a short list of recent pickups.
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/gui/GuiSkin.h"

namespace bm {

class WeaponManager;
class WeaponScript;

enum class PickUpStyle : std::int32_t { Replace = 0, Add = 1 };

class WeaponPickUp : public Component {
public:
    WeaponPickUp() = default;
    // Out of line: the references' types are complete only in the source file.
    WeaponPickUp(const WeaponPickUp& other);

    std::shared_ptr<GuiSkin> guiStyle;
    PickUpStyle pickUpStyle = PickUpStyle::Replace;
    std::int32_t pickAmmoMultiply = 1;
    std::int32_t reserveAmmoLimit = 3;
    float throwForce = 500.0f;
    Ref<GameObject> spawnObject;
    Ref<WeaponManager> weapManager;
    std::int32_t actionsToDisplay = 5;
    float messageTimeOut = 5.0f;
    std::vector<Ref<GameObject>> weapons;  // throwable world models, named like the weapons
    std::vector<Ref<WeaponScript>> playerWeapons;
    std::vector<std::string> actionsList;
    std::vector<float> timer;
    std::string weapName;
    Ref<GameObject> weaponToThrow;
    Ref<WeaponScript> newWeapon;
    Ref<GameObject> WeaponToPick;
    float color = 0.0f;
    std::string text;

    static constexpr const char* kPrompt = "Press `Action` to pick  |  ";

    // The player entered the trigger of `pickup`.
    void AssignWeapon(GameObject& pickup);
    bool carries(const WeaponScript* weapon) const;

    void Start() override;
    void Update() override;
    void OnGUI() override;

private:
    void addMessage(std::string message);
    void takeNewWeapon();
};

}  // namespace bm
