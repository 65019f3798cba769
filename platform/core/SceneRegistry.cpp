/*
 * Stores scene and template builders and looks them up by name, or scenes by build index; a failed
 * lookup returns null.
 */
#include "platform/core/SceneRegistry.h"

#include <algorithm>

namespace bm {

void SceneRegistry::add(int buildIndex, std::string name, std::function<void(App&)> build) {
    // One call can remove two scenes: adding (2, "B") drops both (2, "A") and (5, "B"). Negative
    // indices never clash, so unindexed scenes are replaced by name only.
    std::erase_if(scenes_, [&](const SceneInfo& s) { return (buildIndex >= 0 && s.buildIndex == buildIndex) || s.name == name; });
    scenes_.push_back(SceneInfo{buildIndex, std::move(name), std::move(build)});
}

// The pointer leads into the vector, so a later add() can invalidate it.
const SceneInfo* SceneRegistry::find(int buildIndex) const {
    for (auto& s : scenes_)
        if (s.buildIndex == buildIndex && buildIndex >= 0) return &s;
    return nullptr;
}

const SceneInfo* SceneRegistry::find(std::string_view name) const {
    for (auto& s : scenes_)
        if (s.name == name) return &s;
    return nullptr;
}

std::vector<const SceneInfo*> SceneRegistry::all() const {
    std::vector<const SceneInfo*> out;
    for (auto& s : scenes_) out.push_back(&s);
    // Unindexed scenes come first, in no fixed order among themselves.
    std::sort(out.begin(), out.end(), [](auto* a, auto* b) { return a->buildIndex < b->buildIndex; });
    return out;
}

void TemplateRegistry::add(std::string name, TemplateBuilder build) { templates_[std::move(name)] = std::move(build); }

const TemplateBuilder* TemplateRegistry::find(std::string_view name) const {
    auto it = templates_.find(name);
    return it == templates_.end() ? nullptr : &it->second;
}

// Names come out sorted, as the map keeps its keys in order.
std::vector<std::string> TemplateRegistry::names() const {
    std::vector<std::string> out;
    for (auto& [k, v] : templates_) out.push_back(k);
    return out;
}

}  // namespace bm
