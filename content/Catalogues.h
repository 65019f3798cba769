#pragma once
// The game's catalogues as shipped: the cases with their items, the achievements, and the key
// shop's price per case. Each is parsed once per process from the data files compiled into the
// game (content/data/cases.json, achievements.json, store.json); problems with the data go to the
// given log.
#include <vector>

#include "profile/Achievement.h"
#include "profile/Case.h"

namespace bm {
class Log;
}

namespace bm::content {

const std::vector<Case>& builtInCases(Log* log = nullptr);
const std::vector<Achievement::achiev>& builtInAchievements(Log* log = nullptr);
// The price in money of one key of case i; a case without a listed price costs the last one.
float keyPrice(std::size_t caseIndex);
const std::vector<float>& keyPrices();

}  // namespace bm::content
