/*
 * Maps tier numbers to the five item lists and looks up items with both indices checked.
 */
#include "profile/Case.h"

namespace bm {

// Shares the switch below; casting const away does no harm, as the list is only pointed to and
// handed back as const.
const std::vector<CaseItem>* Case::tier(int t) const { return const_cast<Case*>(this)->tier(t); }

std::vector<CaseItem>* Case::tier(int t) {
    switch (t) {
        case 0: return &caseWeaponBlue;
        case 1: return &caseWeaponPurple;
        case 2: return &caseWeaponPink;
        case 3: return &caseWeaponRed;
        case 4: return &caseWeaponYellow;
        default: return nullptr;
    }
}

const CaseItem* Case::item(int t, int i) const {
    const std::vector<CaseItem>* list = tier(t);
    if (!list || i < 0 || static_cast<std::size_t>(i) >= list->size()) return nullptr;
    return &(*list)[static_cast<std::size_t>(i)];
}

}  // namespace bm
