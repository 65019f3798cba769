/*
 * Captions the drop by parsing the name of the last hit tile as an item code and looking that up
 * in the case list.
 */
#include "content/scenes/DropCaption.h"

#include "content/templates/SkinArt.h"
#include "platform/core/GameObject.h"
#include "profile/ItemCode.h"

namespace bm::content {

void DropCaption::Update() {
    CaseScreen* cs = cases.get();
    GameObject* tile = cs ? cs->checkSprite.get() : nullptr;
    // The texts are rewritten only when the tile's name changes; OnEnable clears shownFor_, so a
    // reopened panel writes them again.
    if (!tile || tile->name() == shownFor_) return;
    shownFor_ = tile->name();
    const ItemCode code = ItemCode::parseLenient(shownFor_);
    const CaseItem* item = nullptr;
    if (code.caseIndex >= 0 && static_cast<std::size_t>(code.caseIndex) < cs->casesList.size())
        item = cs->casesList[static_cast<std::size_t>(code.caseIndex)].item(code.tier, code.item);
    // A code that matches no item blanks both texts.
    if (Text* t = itemName.get()) t->text = item ? item->itemName : std::string();
    if (Text* t = rarity.get()) t->text = item ? tierName(code.tier) : "";
    if (Image* b = band.get()) b->color = tierColor(code.tier);
}

}  // namespace bm::content
