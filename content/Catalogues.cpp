/*
 * Parses each catalogue on its first request into a function-local static and returns references
 * to it, which stay valid for the rest of the process.
 */
#include "content/Catalogues.h"

#include <nlohmann/json.hpp>

#include "content/ContentData.h"
#include "profile/AchievementList.h"
#include "profile/CaseCatalogue.h"

namespace bm::content {

const std::vector<Case>& builtInCases(Log* log) {
    // Only the call that triggers the parse uses its log; later calls get the stored list and
    // their log is ignored.
    static const std::vector<Case> cases = CaseCatalogue::load(casesJson(), log);
    return cases;
}

const std::vector<Achievement::achiev>& builtInAchievements(Log* log) {
    static const std::vector<Achievement::achiev> list = AchievementList::load(achievementsJson(), log);
    return list;
}

const std::vector<float>& keyPrices() {
    static const std::vector<float> prices = [] {
        std::vector<float> out;
        // With exceptions turned off, malformed text yields a discarded value that fails the
        // is_object test.
        nlohmann::json doc = nlohmann::json::parse(storeJson(), nullptr, false);
        if (doc.is_object() && doc.contains("keyPrices") && doc["keyPrices"].is_array())
            for (const auto& p : doc["keyPrices"])
                if (p.is_number() && p.get<double>() > 0) out.push_back(p.get<float>());
        if (out.empty()) out.push_back(1.0f);  // a broken store file must not make keys free
        return out;
    }();
    return prices;
}

float keyPrice(std::size_t caseIndex) {
    const auto& prices = keyPrices();
    // back() is valid because keyPrices never returns an empty list. With two prices, index 5 gets
    // the second.
    return caseIndex < prices.size() ? prices[caseIndex] : prices.back();
}

}  // namespace bm::content
