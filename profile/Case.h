#pragma once
// A case of the case catalogue: its name, pictures and five item lists, one per rarity tier
// (0 blue, 1 purple, 2 pink, 3 red, 4 yellow). The tier number is the list's position. Every case
// has at least one item in each list (the catalogue loader drops cases that do not).
#include <array>
#include <string>
#include <vector>

#include "platform/gui/ui/Sprite.h"

namespace bm {

// An item of a case (CaseScreen::Item): a weapon skin with its price in money.
struct CaseItem {
    std::string itemName;  // "AK47 | Lion": weapon in capitals, " | ", skin name
    float itemPrice = 0.0f;
    Sprite itemSprite;
};

struct Case {
    static constexpr int kTiers = 5;

    std::string caseName;
    Sprite caseImage;
    Sprite caseKeyImage;
    std::vector<CaseItem> caseWeaponBlue;
    std::vector<CaseItem> caseWeaponPurple;
    std::vector<CaseItem> caseWeaponPink;
    std::vector<CaseItem> caseWeaponRed;
    std::vector<CaseItem> caseWeaponYellow;

    // The list of tier 0 to 4; null for any other tier.
    const std::vector<CaseItem>* tier(int t) const;
    std::vector<CaseItem>* tier(int t);
    // The item of tier t at index i; null when either lies outside the lists.
    const CaseItem* item(int t, int i) const;
};

}  // namespace bm
