#pragma once
// Builds the lobby scene ("Lobby", build index 1): a camera and the lobby screen (ConnectMenu)
// listing every map with a preview picture made in code. The round length of the rooms this App
// creates comes from its LobbySettings (the lobby form has no field for it).
#include <vector>

#include "content/MapDefinition.h"

namespace bm {
class App;
}

namespace bm::content {

// Per-App (App::state) settings of the lobby scene, set before it is loaded.
struct LobbySettings {
    int roundDuration = 600;  // seconds, written into the rooms this App creates
};

void buildLobbyScene(App& app, const std::vector<MapDefinition>& maps);

}  // namespace bm::content
