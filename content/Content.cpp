/*
 * Connects the game's scenes and object templates to an App. Templates are registered directly,
 * while scenes are stored as builder functions under their build index and name. The map scenes
 * come from builtInMaps, which also supplies mapNames, so both follow the same list.
 */
#include "content/Content.h"

#include "content/MapDefinition.h"
#include "content/scenes/CaseScene.h"
#include "content/scenes/LobbyScene.h"
#include "content/scenes/MenuScene.h"
#include "content/scenes/WorkshopScene.h"
#include "content/scenes/MapScene.h"
#include "content/templates/PlayerTemplate.h"
#include "content/templates/ShotTemplates.h"
#include "frontend/AudioChannels.h"
#include "platform/core/App.h"

namespace bm::content {

void registerContent(App& app) {
    AudioChannels::install(app);  // every sound of the game follows the stored channel volumes
    registerShotTemplates(app);
    registerPlayerTemplates(app);
    app.scenes().add(kMenuBuildIndex, "Menu", [](App& a) { buildMenuScene(a); });
    // The same builder as the menu's, under a second index and name.
    app.scenes().add(kInventoryBuildIndex, "Inventory", [](App& a) { buildMenuScene(a); });
    app.scenes().add(kLobbyBuildIndex, "Lobby", [](App& a) { buildLobbyScene(a, builtInMaps()); });
    app.scenes().add(kCaseOpeningBuildIndex, kCaseOpeningSceneName, [](App& a) { buildCaseScene(a); });
    app.scenes().add(kWorkshopBuildIndex, kWorkshopSceneName, buildWorkshopScene);
    // The stored function keeps a reference to the map, not a copy, so the list behind builtInMaps
    // must outlive the registered scenes and must not be reallocated.
    for (const MapDefinition& map : builtInMaps())
        app.scenes().add(map.buildIndex, map.name, [&map](App& a) { buildMapScene(a, map); });
}

std::vector<std::string> mapNames() {
    std::vector<std::string> names;
    for (const MapDefinition& m : builtInMaps()) names.push_back(m.name);
    return names;
}

}  // namespace bm::content
