#pragma once
// How many effects of one kind may be in the scene at once (impact bursts, explosions, bullet
// marks). Each effect admits itself when it starts; when its kind is full the oldest still there
// goes at once to make room, so a long fire-fight costs a bounded number of objects and draw
// calls however many shots land. One ledger per App.
#include <string>

namespace bm {

class App;
class GameObject;

class EffectBudget {
public:
    // Admits `effect` under `kind`, removing the oldest of that kind while more than `limit`
    // would be there (a limit below 1 counts as 1).
    static void admit(App& app, const std::string& kind, GameObject& effect, int limit);
    // How many of `kind` are in the scene now.
    static int live(App& app, const std::string& kind);
};

}  // namespace bm
