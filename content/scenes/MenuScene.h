#pragma once
// Builds the menu scene: build index 0 ("Menu"), which the game opens first, and the same scene at
// build index 29 ("Inventory"), where the panel switcher opens on the inventory by itself.
//
// What it holds: the service hub (which survives scene loads; later copies remove themselves), the
// main menu controller with the consent dialog and the server-region window, the panel switcher
// with the main, store (key shop), inventory and profile panels, the exit and clear-saves
// dialogs, the display name, the experience display, the daily reward display, the timed-reward
// screen, the options, credits and stage-select screens, and a sound player for the panels. All
// on a canvas named "Canvas" scaled from 1920 x 1080, so 1280 x 720 shows the same layout.
#include "content/Content.h"

namespace bm {
class App;
}

namespace bm::content {

void buildMenuScene(App& app);

// The names of the sounds the menu's sound player knows (others are ignored with a log line).
inline constexpr const char* kButtonSound = "ButtonSound";
inline constexpr const char* kInfoSound = "Info";

}  // namespace bm::content
