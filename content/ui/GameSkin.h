#pragma once
// The game's look for the immediate-mode screens (the lobby, the region window, option screens):
// dark panels, orange buttons that light up under the pointer, light text in sizes that read well
// on a phone. Sizes are for screens drawn in the 1920 x 1080 reference space; `scale` adapts them
// to screens drawn in pixels (for example 720 / 1080 on a 1280 x 720 window).
#include <memory>

namespace bm {
class GuiSkin;
}

namespace bm::content::ui {

// A new skin (its textures live as long as the skin does).
std::shared_ptr<GuiSkin> gameSkin(float scale = 1.0f);

}  // namespace bm::content::ui
