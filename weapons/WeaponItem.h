#pragma once
// A pickup in the world. Its object name is the weaponName of the weapon it stands for. A
// collider whose root object is tagged "Player" entering its trigger hands the pickup to that
// root's WeaponPickUp; leaving clears it there if it is still the pickup in range.
#include "platform/core/Component.h"

namespace bm {

class WeaponItem : public Component {
public:
    void OnTriggerEnter(Collider& other) override;
    void OnTriggerExit(Collider& other) override;
};

}  // namespace bm
