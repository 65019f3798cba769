/*
 * Start finds the case screen, removes the object if its record is sold, and otherwise connects
 * the button to SellingItem, which passes the item's indices and record number to that screen.
 */
#include "profile/Item.h"

#include "platform/core/App.h"
#include "platform/core/GameObject.h"
#include "platform/gui/ui/Button.h"
#include "profile/CaseScreen.h"
#include "services/StoreKeys.h"

namespace bm {

void Item::Start() {
    App& a = app();
    watch_.watch(a, [ref = Ref<Item>(this)] {
        if (ref) ref->OnCheatingDetected();
    });
    if (GameObject* canvas = a.Find(kCanvasName)) caseScreen = canvas->GetComponent<CaseScreen>();
    if (name() == keys::SoldItem) {
        a.Destroy(gameObject());
        return;
    }
    // Each copy wires its own button, so a press sells this copy's record and not the template's.
    if (Button* b = GetComponent<Button>())
        b->onClick.AddListener([ref = Ref<Item>(this)] {
            if (ref) ref->SellingItem();
        });
}

void Item::Update() {
    Vector3& s = transform().localScale;
    // A y scale of zero would make the item invisible, so x and y go back to 1 while z is kept:
    // (0, 0, 0) becomes (1, 1, 0).
    if (s.y == 0.0f) s = Vector3(1.0f, 1.0f, s.z);
}

void Item::SellingItem() {
    // The order is case, tier, item, record, unlike the field order; all four share one type, so a
    // swap would still compile.
    if (CaseScreen* sort = caseScreen.get()) sort->SellItem(_case, _lvl, _id, _number);
    else app().log().warning("Item: no case screen on the object named \"Canvas\"; the item cannot be sold here");
}

}  // namespace bm
