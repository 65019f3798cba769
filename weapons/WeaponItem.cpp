/*
 * Passes trigger events on to the WeaponPickUp on the collider's root, and ignores roots without
 * the tag or the component.
 */
#include "weapons/WeaponItem.h"

#include "platform/core/GameObject.h"
#include "platform/physics/Collider.h"
#include "weapons/WeaponPickUp.h"

namespace bm {

namespace {
WeaponPickUp* pickerOf(Collider& other) {
    GameObject& root = other.gameObject().root();
    if (!root.CompareTag("Player")) return nullptr;
    return root.GetComponent<WeaponPickUp>();
}
}  // namespace

void WeaponItem::OnTriggerEnter(Collider& other) {
    if (WeaponPickUp* p = pickerOf(other)) p->AssignWeapon(gameObject());
}

void WeaponItem::OnTriggerExit(Collider& other) {
    // With overlapping pickups, entering B before leaving A makes B current, so leaving A must not
    // clear it.
    if (WeaponPickUp* p = pickerOf(other))
        if (p->WeaponToPick.get() == &gameObject()) p->WeaponToPick = nullptr;
}

}  // namespace bm
