#pragma once
// The case catalogue as data: cases, their items per rarity tier with names and prices, and the
// colours of their generated pictures. The game's catalogue is a data file of the content
// (content/data/cases.json).
//
// Form: {"cases": [{"name": "ALPHA", "color": "#rrggbb", "keyColor": "#rrggbb",
//                   "tiers": [[{"name": "AK47 | Camo", "price": 0.35, "color": "#rrggbb"}, ...],
//                             ... five lists, tier 0 (blue) to 4 (yellow) ...]}]}
// "color" of an item is optional (the tier's colour is used). A case whose entry is malformed, or
// that lacks an item in any of its five lists, is left out with a log line; the others keep their
// order, and the index in the result is the case index.
#include <string_view>
#include <vector>

#include "profile/Case.h"

namespace bm {

class Log;

struct CaseCatalogue {
    // Parses a catalogue; problems go to `log` (when given) and never throw.
    static std::vector<Case> load(std::string_view json, Log* log = nullptr);
};

}  // namespace bm
