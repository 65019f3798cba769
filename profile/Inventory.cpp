/*
 * Start creates the slots and then places one item copy per stored record, stacking equal codes.
 * After that, each frame first finds the slot under the pointer and then runs the drag, which
 * depends on that result. A drag passes through selectedItem, originalSlot and canGrab: a press
 * lifts the item onto the drag canvas, holding moves it, and a release drops it into selectedSlot
 * or back where it came from. Pointer positions are divided by the canvas scale before they are
 * compared with slot rectangles.
 */
#include "profile/Inventory.h"

#include "platform/core/App.h"
#include "platform/core/GameObject.h"
#include "platform/gui/ui/Canvas.h"
#include "platform/gui/ui/GridLayoutGroup.h"
#include "platform/gui/ui/Image.h"
#include "platform/gui/ui/RectTransform.h"
#include "platform/gui/ui/Text.h"
#include "platform/input/Input.h"
#include "platform/physics/BoxCollider2D.h"
#include "platform/store/SecureStore.h"
#include "profile/CaseScreen.h"
#include "profile/Item.h"
#include "profile/ItemCode.h"
#include "services/StoreKeys.h"
#include "profile/Slot.h"

namespace bm {

namespace {

constexpr Vector3 kFlatScale{1.0f, 1.0f, 0.0f};

// A null parent detaches the object. The position is zeroed after the move, so it counts from the
// new parent.
void moveInto(GameObject& g, GameObject* parent) {
    g.transform().SetParent(parent ? &parent->transform() : nullptr, false);
    g.transform().localPosition = Vector3::zero();
}

// The right and bottom edges are excluded, so a point on the border of two touching cells belongs
// to one of them: with cells at x 0 and x 100, each 100 wide, x = 100 is in the second.
bool contains(const Rect& r, Vector2 p) { return p.x >= r.x && p.x < r.x + r.width && p.y >= r.y && p.y < r.y + r.height; }

}  // namespace

// The limits are exclusive: 49 records give 80 slots, 50 give 100, and 350 give 500.
int Inventory::slotCountFor(int records) {
    if (records < 50) return 80;
    if (records < 150) return 100;
    if (records < 350) return 300;
    return 500;
}

void Inventory::Start() {
    App& a = app();
    watch_.watch(a, [ref = Ref<Inventory>(this)] {
        if (ref) ref->OnCheatingDetected();
    });
    inventorySlotCount = slotCountFor(a.secureStore().GetInt(keys::InvCount));
    if (GameObject* slotTemplate = slotPrefab.get()) {
        for (int i = 0; i < inventorySlotCount; ++i) {
            GameObject& slot = a.Instantiate(*slotTemplate, inventorySlots.get());
            slot.transform().localPosition = Vector3::zero();
            slot.transform().localScale = kFlatScale;
            // A slot that already has a controller from its template keeps it.
            if (Slot* s = slot.GetComponent<Slot>(); s && !s->inventoryController) s->inventoryController = this;
            slots.push_back(&slot);
        }
    }
    ReloadItems();
}

// The slots must exist first, because SetItem looks for a place among them. Records are appended
// to idInventory and to the grid without clearing either, so a second call would add them all
// again.
void Inventory::ReloadItems() {
    SecureStore& s = app().secureStore();
    const int count = s.GetInt(keys::InvCount);
    for (int i = 0; i < count; ++i) {
        std::string id = s.GetString(keys::invId(i));
        idInventory.push_back(id);
        SetItem(id, i);
    }
}

void Inventory::SetItem(const std::string& id, int nn) {
    App& a = app();
    if (id == keys::SoldItem) return;
    std::optional<ItemCode> code = ItemCode::parse(id);
    const Case* c = nullptr;
    const CaseItem* item = nullptr;
    // The index is range-checked before it is used, since a well-formed code can still name a case
    // outside the list.
    if (code && caseScreen && code->caseIndex >= 0 && static_cast<std::size_t>(code->caseIndex) < caseScreen->casesList.size()) {
        c = &caseScreen->casesList[static_cast<std::size_t>(code->caseIndex)];
        item = c->item(code->tier, code->item);
    }
    if (!item) {
        a.log().warning("Inventory: record " + std::string(keys::InvIdPrefix) + std::to_string(nn) + " (\"" + id +
                        "\") is not an item of the catalogue; skipped");
        return;
    }
    caseId = code->caseIndex;
    levelId = code->tier;
    weaponId = code->item;
    GameObject* templ = itemPrefab.get();
    if (!templ) return;
    // The template is filled in before it is copied, so the copy starts with this record's
    // indices, number and sprite. The template keeps these values until the next record overwrites
    // them.
    if (Item* t = templ->GetComponent<Item>()) {
        t->_id = weaponId;
        t->_lvl = levelId;
        t->_case = caseId;
        t->_number = nn;
    }
    if (Image* img = templ->GetComponent<Image>()) img->sprite = item->itemSprite;
    GameObject& copy = a.Instantiate(*templ, nullptr);

    // The lowest-numbered slot that is empty or already holds this item code.
    for (const Ref<GameObject>& ref : slots) {
        GameObject* slot = ref.get();
        if (!slot) continue;
        const auto& kids = slot->children();
        // The name of the first child stands for the whole stack. For codes 0-1-2, 0-1-3, 0-1-2
        // the first two take slots 0 and 1, and the third joins slot 0.
        if (!kids.empty() && kids.front()->name() != id) continue;
        moveInto(copy, slot);
        copy.setName(id);
        // Counted after the move, so the number includes this copy: the second copy in a slot
        // shows 2.
        if (!copy.children().empty())
            if (Text* label = copy.children().front()->GetComponent<Text>())
                label->text = std::to_string(slot->children().size());
        break;
    }
    copy.transform().localScale = kFlatScale;
}

// A level of -1 shows all slots. Any other value keeps the occupied slots whose first item has
// that tier; empty slots stay as they were. Clearing canGrab also stops a held item from following
// the pointer.
void Inventory::SortItems(int itemLevel) {
    canGrab = false;
    for (const Ref<GameObject>& ref : slots) {
        GameObject* slot = ref.get();
        if (!slot) continue;
        if (itemLevel == -1) {
            slot->SetActive(true);
            continue;
        }
        if (slot->children().empty()) continue;
        Item* first = slot->children().front()->GetComponent<Item>();
        slot->SetActive(first && first->_lvl == itemLevel);
    }
}

// Called with false when a drag begins and true when it ends. The press test in drag() refuses
// items whose collider is disabled.
void Inventory::SelectedItemGrabbed(bool i) {
    for (GameObject* g : app().FindGameObjectsWithTag(Item::kTag))
        for (BoxCollider2D* c : g->GetComponents<BoxCollider2D>()) c->setEnabled(i);
}

// Walks from the grid up to the root and keeps the last active canvas found, so the outermost one
// wins over nested ones.
Canvas* Inventory::drawingCanvas() const {
    Canvas* found = nullptr;
    for (GameObject* g = inventorySlots ? inventorySlots.get() : &gameObject(); g; g = g->parent())
        if (Canvas* c = g->GetComponent<Canvas>(); c && c->isActiveAndEnabled()) found = c;
    return found;
}

GameObject* Inventory::slotUnderPointer(Canvas& c, Vector2 pointer) const {
    GameObject* grid = inventorySlots.get();
    if (!grid || !grid->activeInHierarchy()) return nullptr;
    std::vector<GameObject*> shown;
    for (auto& child : grid->children())
        if (child->activeInHierarchy() && child->GetComponent<Slot>()) shown.push_back(child.get());
    if (shown.empty()) return nullptr;
    if (auto* layout = grid->GetComponent<GridLayoutGroup>(); layout && layout->enabled()) {
        // One walk of the canvas for the grid; the cells follow from its layout.
        Rect area = c.rectOf(*grid);
        std::vector<Rect> cells = layout->cells(area, static_cast<int>(grid->children().size()));
        std::size_t cell = 0;
        for (auto& child : grid->children()) {
            if (!child->activeInHierarchy()) continue;
            if (cell < cells.size() && child->GetComponent<Slot>() && contains(cells[cell], pointer)) return child.get();
            // Active children use up a cell even when they are not slots, while inactive ones do
            // not. With children A, B (inactive) and C, C is tested against cell 1.
            ++cell;
        }
        return nullptr;
    }
    for (GameObject* s : shown)
        if (contains(c.rectOf(*s), pointer)) return s;
    return nullptr;
}

void Inventory::trackPointer() {
    Canvas* c = drawingCanvas();
    GameObject* now = nullptr;
    if (c) {
        Vector2 px = app().input().guiMousePosition();
        float k = c->scale();
        // Converts pixels to canvas units: at scale 2, pixel 960 becomes 480.
        now = slotUnderPointer(*c, Vector2(px.x / k, px.y / k));
    }
    GameObject* before = pointerSlot_.get();
    if (now == before) return;
    // The old slot is told first, so whatever the new slot's enter handler sets is set last.
    if (before)
        if (Slot* s = before->GetComponent<Slot>()) s->OnPointerExit();
    pointerSlot_ = now;
    if (now)
        if (Slot* s = now->GetComponent<Slot>()) s->OnPointerEnter();
}

void Inventory::Update() {
    trackPointer();
    drag();
}

void Inventory::drag() {
    App& a = app();
    Input& in = a.input();
    if (!selectedItem && !canGrab && in.GetMouseButtonDown(0)) {
        // The top item of the slot under the pointer, if its collider takes the pointer.
        if (GameObject* slot = pointerSlot_.get(); slot && !slot->children().empty()) {
            GameObject* top = slot->children().back().get();
            BoxCollider2D* col = top->GetComponent<BoxCollider2D>();
            if (top->GetComponent<Item>() && (!col || col->enabled())) selectedItem = top;
        }
    }
    GameObject* item = selectedItem.get();
    if (!item) return;
    RectTransform* rt = item->GetComponent<RectTransform>();
    Canvas* c = drawingCanvas();

    // This also runs in the frame that picked the item above, because the same press is still
    // reported. The parent and rectangle are saved before the item is moved, as the release needs
    // them.
    if (in.GetMouseButtonDown(0)) {
        canGrab = true;
        SelectedItemGrabbed(false);
        originalSlot = item->parent();
        if (rt) {
            savedAnchorMin_ = rt->anchorMin;
            savedAnchorMax_ = rt->anchorMax;
            savedPosition_ = rt->anchoredPosition;
            savedSize_ = rt->sizeDelta;
            if (c && originalSlot) {
                Rect slotRect = c->rectOf(*originalSlot);
                rt->sizeDelta = Vector2(slotRect.width, slotRect.height);
            }
            // With both anchors on one point, sizeDelta is the item's real size, so the slot's
            // width and height set above hold under any parent. The corner (0, 0) is also the
            // origin for the position below.
            rt->anchorMin = rt->anchorMax = Vector2(0.0f, 0.0f);
        }
        moveInto(*item, canvas.get());
    }
    if (in.GetMouseButton(0) && canGrab && rt && c && canvas) {
        Vector2 px = in.guiMousePosition();
        float k = c->scale();
        Rect parent = c->rectOf(*canvas);
        // The pointer's y grows downward and the anchored y upward, hence the flip: in a parent at
        // y 0 with height 600, a pointer at y 100 gives 500.
        rt->anchoredPosition = Vector2(px.x / k - parent.x, parent.y + parent.height - px.y / k);
    }
    if (in.GetMouseButtonUp(0)) {
        bool landed = false;
        if (GameObject* target = selectedSlot.get()) {
            // An occupied target swaps: dragging from slot 2 to slot 5 sends the first item of
            // slot 5 to slot 2 before the dragged one takes its place.
            if (!target->children().empty()) {
                GameObject& first = *target->children().front();
                moveInto(first, originalSlot.get());
            }
            moveInto(*item, target);
            landed = true;
        } else if (GameObject* back = originalSlot.get(); back && back->children().empty()) {
            moveInto(*item, back);
            landed = true;
        }
        canGrab = false;
        item->transform().localPosition = Vector3::zero();
        // An item that found no slot stays where it was dropped, so it keeps its drag rectangle.
        if (rt && landed) {
            rt->anchorMin = savedAnchorMin_;
            rt->anchorMax = savedAnchorMax_;
            rt->anchoredPosition = savedPosition_;
            rt->sizeDelta = savedSize_;
        }
        SelectedItemGrabbed(true);
        // Cleared last, so that the next press can pick an item again.
        selectedItem = nullptr;
    }
}

}  // namespace bm
