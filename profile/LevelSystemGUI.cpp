/*
 * Shows a level and its experience on an optional slider and two optional labels; 50 of 200
 * experience sets the slider to 0.25.
 */
#include "profile/LevelSystemGUI.h"

#include "platform/gui/ui/Slider.h"
#include "platform/gui/ui/Text.h"
#include "profile/LevelSystem.h"

namespace bm {

void LevelSystemGUI::UpdateUI(int level, double currentXp, double maxXp) {
    if (Slider* s = xpBar.get()) s->setValue(static_cast<float>(currentXp / maxXp));
    if (Text* t = levelText.get()) t->text = "Level " + std::to_string(level);
    if (Text* t = xpText.get()) t->text = LevelSystem::toText(currentXp) + " / " + LevelSystem::toText(maxXp);
}

}  // namespace bm
