#pragma once
// The fire-event relay on every first-person weapon, beside its WeaponScript: each shot (each
// stab of the knife) becomes one weapon sync call of the player's state synchroniser, which sends
// "SyncWeaponsRPC" to the other players so that their copies replay it without damage.
//
// At set-up it also makes itself the weapon's relay when the weapon found none (a relay added
// after the weapon was made), so the order in which a template adds the two does not matter.
#include "platform/core/Ref.h"
#include "weapons/WeaponFireRelay.h"

namespace bm {

class PlayerNetworkController;
class WeaponScript;

class WeaponShotRelay : public WeaponFireRelay {
public:
    WeaponShotRelay() = default;
    // Out of line: the references' types are complete only in the source file.
    WeaponShotRelay(const WeaponShotRelay& other);

    Ref<GameObject> playerRoot;
    Ref<WeaponScript> weapScript;
    Ref<PlayerNetworkController> pnc;

    void Start() override;
    void Fire() override;
};

}  // namespace bm
