#pragma once
// The weapons the local player carries, in slot order (allWeapons), with timed switching: key 2
// (through the touch controls) takes the next slot, key 1 (keyboard only) the previous one, both
// wrapping round. A switch deselects the old weapon at once, changes `index` (and with it
// SelectedWeapon) at once, and shows the new weapon SwitchTime seconds later; no other switch
// starts meanwhile: presses made during a switch are queued and played, one switch each, as the
// running switch ends. The weapon objects are the children of this object.
#include <memory>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "character/AimSource.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace bm {

class WeaponScript;

class WeaponManager : public AimSource {
public:
    WeaponManager() = default;
    // Out of line: the references' types are complete only in the source file.
    WeaponManager(const WeaponManager& other);

    float SwitchTime = 0.5f;
    Ref<WeaponScript> SelectedWeapon;
    int index = 0;
    std::shared_ptr<const AudioClip> takeInAudio;
    std::vector<Ref<WeaponScript>> allWeapons;
    std::vector<Ref<WeaponScript>> availableWeapons;

    // The selected weapon's sights are up.
    bool sightsUp() const override;
    bool canSwitch = false;

    // A switch is running or queued presses are still to be played.
    bool switching() const { return !canSwitch || queuedSteps_ != 0; }

    Routine SwitchWeapons(Ref<WeaponScript> currentWeapon, Ref<WeaponScript> nextWeapon);
    void TakeFirstWeapon(WeaponScript& nextWeapon);

    void Awake() override;
    void Update() override;

private:
    void playTakeIn();
    void startSwitch(int from, int to);

    int queuedSteps_ = 0;  // presses of next (+) and previous (-) not yet played
};

}  // namespace bm
