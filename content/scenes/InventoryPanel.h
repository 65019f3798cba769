#pragma once
// The inventory panel of the menu scenes: the grid of kept items (one slot per distinct item, with
// its count), the rarity filter buttons, the sell panel (name, picture, price, SELL, USE, close)
// and the offer of money for a rewarded advertisement. It puts the case screen component
// (CaseScreen, with the shipped catalogue) on `canvasRoot`, which must be the canvas object named
// "Canvas": the inventory's items and slots look for it there.
#include "platform/core/App.h"
#include "platform/core/GameObject.h"

namespace bm {
class CaseScreen;
class Inventory;
}  // namespace bm

namespace bm::content {

struct InventoryPanel {
    GameObject* panel = nullptr;  // fills `parent`; the menu's panel switcher shows and hides it
    Inventory* inventory = nullptr;
    CaseScreen* cases = nullptr;
};

InventoryPanel buildInventoryPanel(App& app, GameObject& canvasRoot, GameObject& parent);

}  // namespace bm::content
