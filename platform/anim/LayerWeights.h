#pragma once
// The clip player's layer rule, shared by the clip states and by the pose mixer: higher layers take
// their weight first (up to 1, scaled down when their weights sum above 1), lower layers share
// what is left, and a total below 1 is normalised so that a pose is always fully blended.
#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace bm {

// The share of each item, written into `out` (whose storage is reused): the items by layer, the
// highest first and in their given order within a layer; `layer(item)` and `weight(item)` read an
// item's layer and weight, and items without weight take no share.
template <typename Item, typename LayerOf, typename WeightOf>
void layerSharesInto(const Item* const* items, std::size_t count, LayerOf layer, WeightOf weight,
                     std::vector<std::pair<const Item*, float>>& out) {
    out.clear();
    for (std::size_t i = 0; i < count; ++i)
        if (weight(*items[i]) > 0) out.emplace_back(items[i], 0.0f);
    // An insertion sort: stable, and a frame's lists hold a few items.
    for (std::size_t i = 1; i < out.size(); ++i)
        for (std::size_t j = i; j > 0 && layer(*out[j - 1].first) < layer(*out[j].first); --j)
            std::swap(out[j - 1], out[j]);
    float remaining = 1.0f;
    for (std::size_t begin = 0; begin < out.size();) {
        const int index = layer(*out[begin].first);
        std::size_t end = begin;
        float sum = 0;
        while (end < out.size() && layer(*out[end].first) == index) sum += weight(*out[end++].first);
        const float scale = (sum > 1.0f ? 1.0f / sum : 1.0f) * remaining;
        for (std::size_t i = begin; i < end; ++i) out[i].second = weight(*out[i].first) * scale;
        remaining -= std::min(sum, 1.0f) * remaining;
        begin = end;
    }
    float total = 0;
    for (auto& p : out) total += p.second;
    if (total > 0 && total < 1.0f)
        for (auto& p : out) p.second /= total;
}

template <typename Item, typename LayerOf, typename WeightOf>
std::vector<std::pair<const Item*, float>> layerShares(const std::vector<const Item*>& items, LayerOf layer,
                                                       WeightOf weight) {
    std::vector<std::pair<const Item*, float>> out;
    layerSharesInto(items.data(), items.size(), layer, weight, out);
    return out;
}

}  // namespace bm
