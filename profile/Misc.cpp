/*
 * Offers a phone test, stage progress in the plain store and a switch for an object's direct
 * children. Its key names come from the same constants as those of MenuHelpers, so progress
 * written through either class is read by the other.
 */
#include "profile/Misc.h"

#include "platform/core/App.h"
#include "platform/core/GameObject.h"
#include "platform/store/PlainStore.h"
#include "services/StoreKeys.h"

namespace bm {

const std::string Misc::MAX_LEVEL_STR = keys::MaxLevel;
const std::string Misc::START_ROUND_STR = keys::StartRound;
const std::string Misc::START_SPAWNER_STR = keys::StartSpawner;

bool Misc::isMobile() {
#if defined(__ANDROID__) || defined(__APPLE__) && defined(TARGET_OS_IPHONE) && TARGET_OS_IPHONE
    return true;
#else
    return false;
#endif
}

int Misc::getMaxLevel(App& app) { return app.plainStore().GetInt(MAX_LEVEL_STR, 1); }

// The maximum only rises: with 5 stored, 3 and 5 return false and 6 is written.
bool Misc::setMaxLevel(App& app, int maxLevel) {
    if (getMaxLevel(app) >= maxLevel) return false;
    app.plainStore().SetInt(MAX_LEVEL_STR, maxLevel);
    return true;
}

// Missing keys read as spawner index 0 and round 1; the setters store their argument without a
// range check.
int Misc::getStartSpawnerIndex(App& app) { return app.plainStore().GetInt(START_SPAWNER_STR, 0); }
void Misc::setStartSpawnerIndex(App& app, int index) { app.plainStore().SetInt(START_SPAWNER_STR, index); }
int Misc::getStartRound(App& app) { return app.plainStore().GetInt(START_ROUND_STR, 1); }
void Misc::setStartRound(App& app, int round) { app.plainStore().SetInt(START_ROUND_STR, round); }

void Misc::setChildrenActive(GameObject& go, bool active) {
    auto children = go.children();  // a copy: activation callbacks may change the list
    for (auto& c : children) c->SetActive(active);
}

}  // namespace bm
