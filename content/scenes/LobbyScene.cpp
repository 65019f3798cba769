/*
 * Sets up the lobby as a tagged camera, a ConnectMenu filled with the maps and their preview
 * textures, and looping music.
 */
#include "content/scenes/LobbyScene.h"

#include "content/ProceduralAssets.h"
#include "content/ui/GameSkin.h"
#include "match/ConnectMenu.h"
#include "content/templates/ScreenSounds.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/App.h"
#include "platform/core/GameObject.h"
#include "platform/render/Camera.h"

namespace bm::content {

void buildLobbyScene(App& app, const std::vector<MapDefinition>& maps) {
    GameObject& cam = app.createObject("LobbyCamera");
    cam.setTag("MainCamera");
    cam.AddComponent<Camera>().backgroundColor = Color(0.08f, 0.1f, 0.14f, 1);

    auto& assets = ProceduralAssets::of(app);
    GameObject& lobby = app.createObject("ConnectMenu");
    auto& menu = lobby.AddComponent<ConnectMenu>();
    // Copied while the scene is built, so a later change to LobbySettings does not reach this
    // menu.
    menu.roundDuration = app.state<LobbySettings>().roundDuration;
    menu.blackScreen = assets.guiTexture("black");
    menu.guiSKin = ui::gameSkin();
    for (std::size_t i = 0; i < maps.size(); ++i) {
        // The map's name is also the key of its preview: a map named Harbor asks for
        // preview:Harbor. The list keeps the order of maps.
        menu.allMaps.push_back(AllMaps{maps[i].name, assets.guiTexture("preview:" + maps[i].name)});
    }
    // The menu music, looping while the player picks a room.
    playLoop(app, "MenuMusic", "music/menu", ChannelGroup::MUSIC, 0.5f);
}

}  // namespace bm::content
