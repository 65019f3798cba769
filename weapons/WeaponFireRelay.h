#pragma once
// The fire-event relay on a first-person weapon: the weapon calls Fire() once per shot (per stab
// for the knife) and the relay tells the other players, who replay the shot without damage. The
// network side (the "SyncWeaponsRPC" sender) derives from this; the weapon knows only this.
#include "platform/core/Component.h"

namespace bm {

class WeaponFireRelay : public Component {
public:
    virtual void Fire() = 0;
};

}  // namespace bm
