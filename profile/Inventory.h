#pragma once
// The inventory screen: a grid of slots rebuilt from the stored records at every scene start
// (80, 100, 300 or 500 slots for fewer than 50, 150, 350 or more records ever written), equal
// item codes stacked in one slot with the stack size on the top copy's label, a filter by rarity
// tier, and dragging an item between slots with the pointer.
//
// Records are placed only when they are item codes of exactly three decimal parts that name an
// item of the catalogue; sold records ("e-e-e") are skipped silently and anything else (only
// possible after outside changes to the store) is skipped with a log line, so it can neither
// break the screen nor be offered for sale as another item.
//
// A drag starts from the item under the pointer: pressing pointer button 0 over a slot takes the
// top item of that slot. The slot under the pointer comes from the rectangles the canvas draws.
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/math/Vector2.h"
#include "platform/store/SecureValue.h"
#include "profile/TamperWatch.h"
#include "profile/CaseScreen.h"
#include "platform/core/GameObject.h"

namespace bm {

class Canvas;

class Inventory : public Component {
public:
    SecureBool cheat{false};
    Ref<GameObject> selectedItem;
    Ref<GameObject> selectedSlot;
    Ref<GameObject> originalSlot;
    Ref<GameObject> canvas;  // parent of an item while it is dragged
    bool canGrab = false;
    int inventorySlotCount = 40;
    Ref<GameObject> inventorySlots;
    Ref<GameObject> slotPrefab;
    Ref<GameObject> itemPrefab;
    int caseId = 0;
    int levelId = 0;
    int weaponId = 0;
    std::vector<Ref<GameObject>> slots;
    Ref<CaseScreen> caseScreen;
    std::vector<std::string> idInventory;

    // The slot count for this many records ever written.
    static int slotCountFor(int records);

    void Start() override;
    void Update() override;

    void SortItems(int itemLevel);
    void SetItem(const std::string& id, int nn);
    void ReloadItems();
    void SelectedItemGrabbed(bool i);
    void OnCheatingDetected() { cheat = true; }

private:
    Canvas* drawingCanvas() const;
    GameObject* slotUnderPointer(Canvas& c, Vector2 pointer) const;
    void trackPointer();
    void drag();
    TamperWatch watch_;
    Ref<GameObject> pointerSlot_;
    // The dragged item's rectangle before the drag, put back when it lands.
    Vector2 savedAnchorMin_, savedAnchorMax_, savedPosition_, savedSize_;
};

}  // namespace bm
