#pragma once
// The item code "{0}-{1}-{2}": case index, rarity tier and item index in decimal. It names a
// case-roll tile and is the value of an inventory record.
#include <optional>
#include <string>
#include <string_view>

namespace bm {

struct Case;

struct ItemCode {
    int caseIndex = 0;
    int tier = 0;
    int item = 0;

    static std::string format(int caseIndex, int tier, int item);
    std::string text() const { return format(caseIndex, tier, item); }

    // As the drop reads a tile's name: split at "-" with empty parts dropped; a part that does
    // not parse as a decimal int, or is missing, reads as 0.
    static ItemCode parseLenient(std::string_view text);
    // Exactly three decimal ints joined by "-"; nothing for any other text.
    static std::optional<ItemCode> parse(std::string_view text);
};

}  // namespace bm
