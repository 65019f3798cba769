/*
 * On each Update, compares the item on this object with the skin numbers in the secure store and
 * shows or hides a child strip to match. addEquippedMark builds that strip hidden and adds the
 * component, which later finds the strip among the children by kMarkName.
 */
#include "content/ui/EquippedMark.h"

#include "content/templates/CaseTemplates.h"
#include "content/ui/Widgets.h"
#include "platform/core/App.h"
#include "platform/core/GameObject.h"
#include "platform/gui/ui/Image.h"
#include "platform/gui/ui/Text.h"
#include "platform/store/SecureStore.h"
#include "profile/Case.h"
#include "profile/CaseScreen.h"
#include "profile/Item.h"
#include "profile/SkinTable.h"

namespace bm::content::ui {

bool EquippedMark::worn() {
    Item* item = GetComponent<Item>();
    CaseScreen* sort = item ? item->caseScreen.get() : nullptr;
    if (!sort) return false;
    const int c = item->_case.get();
    // The case number may be negative or past the end of casesList, so it is checked before it
    // serves as an index; such an item counts as not worn.
    if (c < 0 || static_cast<std::size_t>(c) >= sort->casesList.size()) return false;
    const CaseItem* drop = sort->casesList[static_cast<std::size_t>(c)].item(item->_lvl.get(), item->_id.get());
    if (!drop) return false;
    SecureStore& store = app().secureStore();
    // HasKey is asked before GetInt, so a weapon with nothing stored under its key never counts as
    // a match.
    for (const SkinRow& row : SkinTable::rows())
        if (row.itemName == drop->itemName && store.HasKey(row.key) && store.GetInt(row.key) == row.skin) return true;
    return false;
}

void EquippedMark::Update() {
    GameObject* mark = nullptr;
    for (const auto& child : gameObject().children())
        if (child->name() == kMarkName) mark = child.get();
    if (!mark) return;
    const bool on = worn();
    // SetActive is called only when the state differs.
    if (mark->activeSelf() != on) mark->SetActive(on);
}

void addEquippedMark(App& app, GameObject& item) {
    GameObject& strip = anchored(app, EquippedMark::kMarkName, &item, {0.5f, 0}, {0, 22}, {kSlotSize.x - 12, 40});
    strip.AddComponent<Image>(Theme::good()).raycastTarget = false;
    Text& label = strip.AddComponent<Text>("EQUIPPED");
    label.fontSize = 26;
    label.fontStyle = FontStyle::Bold;
    label.color = Theme::textOn(Theme::good());
    label.alignment = TextAnchor::MiddleCenter;
    label.raycastTarget = false;
    strip.SetActive(false);
    item.AddComponent<EquippedMark>();
}

}  // namespace bm::content::ui
