#pragma once
// The build indices of the scenes the code loads by number: the one table every folder reads them
// from (constants only, so any library may include it). The maps follow from 2 on, as their data says.
namespace bm::build {

inline constexpr int kMenu = 0;
inline constexpr int kLobby = 1;
inline constexpr int kCaseOpening = 28;
inline constexpr int kInventory = 29;  // the menu, opened on its inventory panel
inline constexpr int kWorkshop = 31;

}  // namespace bm::build
