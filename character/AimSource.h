#pragma once
// What the look components ask of the player's weapons: whether the sights are up, in which case
// they turn at their aim sensitivity. The weapon slots (WeaponManager) answer it, so the character
// components know nothing of the weapons above them.
#include "platform/core/Component.h"

namespace bm {

class AimSource : public Component {
public:
    virtual bool sightsUp() const = 0;
};

}  // namespace bm
