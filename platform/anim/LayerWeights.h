#pragma once
// The clip player's layer rule, shared by the clip states and by the pose mixer: higher layers take
// their weight first (up to 1, scaled down when their weights sum above 1), lower layers share
// what is left, and a total below 1 is normalised so that a pose is always fully blended.
#include <algorithm>
#include <functional>
#include <map>
#include <utility>
#include <vector>

namespace bm {

// The share of each item; `layer(item)` and `weight(item)` read an item's layer and weight, and
// items without weight take no share.
template <typename Item, typename LayerOf, typename WeightOf>
std::vector<std::pair<const Item*, float>> layerShares(const std::vector<const Item*>& items, LayerOf layer,
                                                       WeightOf weight) {
    std::map<int, std::vector<const Item*>, std::greater<int>> layers;
    for (const Item* item : items)
        if (weight(*item) > 0) layers[layer(*item)].push_back(item);
    std::vector<std::pair<const Item*, float>> out;
    float remaining = 1.0f;
    for (auto& [index, list] : layers) {
        float sum = 0;
        for (const Item* item : list) sum += weight(*item);
        const float scale = (sum > 1.0f ? 1.0f / sum : 1.0f) * remaining;
        for (const Item* item : list) out.emplace_back(item, weight(*item) * scale);
        remaining -= std::min(sum, 1.0f) * remaining;
    }
    float total = 0;
    for (auto& p : out) total += p.second;
    if (total > 0 && total < 1.0f)
        for (auto& p : out) p.second /= total;
    return out;
}

}  // namespace bm
