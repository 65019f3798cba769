/*
 * Keeps one queue per App and kind, oldest admission in front; both calls first drop the entries
 * whose object is gone, so a queue's length is its live count.
 */
#include "platform/render/EffectBudget.h"

#include <algorithm>
#include <deque>
#include <map>

#include "platform/core/App.h"
#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"

namespace bm {
namespace {

struct EffectLedger {
    std::map<std::string, std::deque<Ref<GameObject>>, std::less<>> kinds;
};

std::deque<Ref<GameObject>>& liveOf(App& app, const std::string& kind) {
    auto& list = app.state<EffectLedger>().kinds[kind];
    std::erase_if(list, [](const Ref<GameObject>& r) { return !r; });
    return list;
}

}  // namespace

void EffectBudget::admit(App& app, const std::string& kind, GameObject& effect, int limit) {
    auto& list = liveOf(app, kind);
    limit = std::max(1, limit);
    // With limit 3 and three live entries, one is removed and the newcomer makes it three again.
    while (static_cast<int>(list.size()) >= limit) {
        if (GameObject* oldest = list.front().get()) app.Destroy(*oldest);
        list.pop_front();
    }
    list.emplace_back(effect);
}

int EffectBudget::live(App& app, const std::string& kind) { return static_cast<int>(liveOf(app, kind).size()); }

}  // namespace bm
