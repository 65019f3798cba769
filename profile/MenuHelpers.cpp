/*
 * Answers whether the build is for a phone, reads and writes stage progress in the plain store,
 * and switches an object's direct children on or off. The progress methods are stateless: each
 * call goes straight to the store of the App it is given.
 */
#include "profile/MenuHelpers.h"

#include "platform/core/App.h"
#include "platform/core/GameObject.h"
#include "platform/store/PlainStore.h"
#include "services/StoreKeys.h"

namespace bm {

const std::string MenuHelpers::MAX_LEVEL_STR = keys::MaxLevel;
const std::string MenuHelpers::START_ROUND_STR = keys::StartRound;
const std::string MenuHelpers::START_SPAWNER_STR = keys::StartSpawner;

// && binds tighter than ||, so Android qualifies alone while an Apple build also needs
// TARGET_OS_IPHONE defined and nonzero.
bool MenuHelpers::isMobile() {
#if defined(__ANDROID__) || defined(__APPLE__) && defined(TARGET_OS_IPHONE) && TARGET_OS_IPHONE
    return true;
#else
    return false;
#endif
}

int MenuHelpers::getMaxLevel(App& app) { return app.plainStore().GetInt(MAX_LEVEL_STR, 1); }

// With nothing stored the maximum reads as 1, so passing 1 writes nothing and passing 2 stores it.
bool MenuHelpers::setMaxLevel(App& app, int maxLevel) {
    if (getMaxLevel(app) >= maxLevel) return false;
    app.plainStore().SetInt(MAX_LEVEL_STR, maxLevel);
    return true;
}

int MenuHelpers::getStartSpawnerIndex(App& app) { return app.plainStore().GetInt(START_SPAWNER_STR, 0); }
void MenuHelpers::setStartSpawnerIndex(App& app, int index) { app.plainStore().SetInt(START_SPAWNER_STR, index); }
int MenuHelpers::getStartRound(App& app) { return app.plainStore().GetInt(START_ROUND_STR, 1); }
void MenuHelpers::setStartRound(App& app, int round) { app.plainStore().SetInt(START_ROUND_STR, round); }

void MenuHelpers::setChildrenActive(GameObject& go, bool active) {
    auto children = go.children();  // a copy: activation callbacks may change the list
    for (auto& c : children) c->SetActive(active);
}

}  // namespace bm
