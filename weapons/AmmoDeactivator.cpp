/*
 * Every fixed step, switches the listed objects on or off to match whether the weapon on the same
 * object is loaded. Without a weapon they stay as they are.
 */
#include "weapons/AmmoDeactivator.h"

#include "platform/core/GameObject.h"
#include "weapons/WeaponScript.h"

namespace bm {

AmmoDeactivator::AmmoDeactivator(const AmmoDeactivator& other) = default;

void AmmoDeactivator::Awake() { weapon = GetComponent<WeaponScript>(); }

void AmmoDeactivator::FixedUpdate() {
    if (!weapon) weapon = GetComponent<WeaponScript>();
    if (!weapon) return;
    const bool loaded = weapon->loaded();
    for (auto& o : objectsToDeactivate)
        if (o) o->SetActive(loaded);
}

}  // namespace bm
