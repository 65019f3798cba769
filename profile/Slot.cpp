/*
 * Moves the inventory's selectedSlot as the pointer enters and leaves slots.
 */
#include "profile/Slot.h"

#include "platform/core/GameObject.h"
#include "profile/Inventory.h"

namespace bm {

void Slot::OnPointerEnter() {
    if (Inventory* inv = inventoryController.get()) inv->selectedSlot = &gameObject();
}

void Slot::OnPointerExit() {
    // Clears only its own mark, so a slot entered before this exit stays selected.
    if (Inventory* inv = inventoryController.get())
        if (inv->selectedSlot.get() == &gameObject()) inv->selectedSlot = nullptr;
}

}  // namespace bm
