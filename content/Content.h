#pragma once
#include "services/BuildIndex.h"
// The game's content in one call: registerContent(app) registers every scene (the menu at build
// index 0 and again at 29, where it opens on the inventory; the lobby at 1; the case opening at
// 28; the weapon workshop at 31; the map scenes by name and build index) and every object template (the two player
// characters, the ragdoll, each weapon's shot, the grenade's blast, the remote harmless grenade and
// the impact marks) in an App. Everything is built from the data files and made in code.
#include <string>
#include <vector>

namespace bm {
class App;
}

namespace bm::content {

inline constexpr const char* kPlayerTeam1 = "PlayerBlue";  // team 1 and deathmatch
inline constexpr const char* kPlayerTeam2 = "PlayerRed";
inline constexpr const char* kRagdoll = "PlayerRagdoll";
inline constexpr const char* kRemoteGrenade = "RemoteGrenade";  // what other players' copies launch
inline constexpr const char* kExplosion = "Explosion";
inline constexpr const char* kRemoteExplosion = "RemoteExplosion";
// The scenes the code loads by build index; the maps follow from 2 on, as their data says.
inline constexpr int kMenuBuildIndex = build::kMenu;
inline constexpr int kLobbyBuildIndex = build::kLobby;
inline constexpr int kCaseOpeningBuildIndex = build::kCaseOpening;
inline constexpr int kInventoryBuildIndex = build::kInventory;
inline constexpr int kWorkshopBuildIndex = build::kWorkshop;
// The surface tags of the maps; each names the impact-mark template bullets leave on it.
inline const std::vector<std::string>& surfaceTags() {
    static const std::vector<std::string> tags = {"Concrete", "Wood", "Metal", "Dirt", "Grass", "Sand", "Water", "Plaster"};
    return tags;
}

void registerContent(App& app);

// The names of the map scenes, in the data file's order (the first is the default map).
std::vector<std::string> mapNames();

}  // namespace bm::content
