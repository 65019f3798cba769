#pragma once
// A slot of the inventory grid. The inventory tells it when the pointer enters or leaves its
// rectangle; it then names itself (or nothing) as the inventory's slot under the pointer.
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "profile/Inventory.h"

namespace bm {


class Slot : public Component {
public:
    Ref<Inventory> inventoryController;

    void OnPointerEnter();
    void OnPointerExit();
};

}  // namespace bm
