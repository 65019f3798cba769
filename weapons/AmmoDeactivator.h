#pragma once
// Hides parts of a grenade launcher's model (the visible grenade) while it has none left.
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace bm {

class WeaponScript;

class AmmoDeactivator : public Component {
public:
    AmmoDeactivator() = default;
    // Out of line: the references' types are complete only in the source file.
    AmmoDeactivator(const AmmoDeactivator& other);

    std::vector<Ref<GameObject>> objectsToDeactivate;
    Ref<WeaponScript> weapon;  // the WeaponScript on this object

    void Awake() override;
    void FixedUpdate() override;
};

}  // namespace bm
