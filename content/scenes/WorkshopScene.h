#pragma once
// The weapon workshop (build index 31): the weapon-tools counter with its back button to the menu
// (an interstitial is asked for on the way), the watch-for-tools button with its message, and the
// shop of the three rifles AWP, MK16 and SR25. A list of weapon buttons ("PickAWP", ...) selects a
// weapon; the chosen rifle's model, made of boxes, turns slowly in front of the scene's camera,
// beside its name, caption, price and buy button ("BuyAWP", ...).
//
//   WorkshopCamera (Camera, tag "MainCamera"), WorkshopLight
//   Models: "AWP Model", "MK16 Model", "SR25 Model" (Rotator; hidden until chosen)
//   ShopWeapons: "AWP", "MK16", "SR25" (WeaponBoughtFlag; the bought key is read by these names)
//   Canvas (WeaponToolsCounter, ToolsAdReward, BuyWeaponNew, CanvasScript)
//     TopBar: "Back", title, tools box ("ToolsCount"); WeaponList: the pick buttons;
//     Details: "WeaponName", the captions, "WeaponPrice", the buy buttons; "WatchAds"; "Message"
#include "content/Content.h"

namespace bm {
class App;
}

namespace bm::content {

inline constexpr const char* kWorkshopSceneName = "WeaponWorkshop";

void buildWorkshopScene(App& app);

}  // namespace bm::content
