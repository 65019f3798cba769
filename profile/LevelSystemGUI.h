#pragma once
// A second display of level and experience with an amount field.
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/gui/ui/Text.h"
#include "platform/gui/ui/Slider.h"
#include "platform/gui/ui/InputField.h"

namespace bm {


class LevelSystemGUI : public Component {
public:
    Ref<Slider> xpBar;
    Ref<InputField> amountToAdd;
    Ref<Text> levelText;
    Ref<Text> xpText;

    // As LevelSystem::UpdateUI.
    void UpdateUI(int level, double currentXp, double maxXp);
};

}  // namespace bm
