#pragma once
// The credits screen: one job and its worker at a time, the next one every `fadeTime` seconds
// while the screen is active, with buttons back to the main menu screen and to the maker's page.
#include <memory>
#include <string>
#include <vector>

#include "frontend/MenuConstants.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/gui/TextureRef.h"
#include "platform/math/Vector2.h"

namespace bm {

class GameObject;
class GuiSkin;

class CreditState : public Component {
public:
    Vector2 offset = MenuConstants::OFFSET;
    Ref<GameObject> mainMenuGO;
    TextureRef backgroundTexture;
    std::shared_ptr<GuiSkin> guiSkin0;
    float fadeTime = 1.0f;
    int m_index = 0;
    std::vector<std::string> jobs{"Developer"};
    std::vector<std::string> workers{"Quellstone"};  // workers[i] did jobs[i]
    std::string creditsSTR = "Credits";
    std::string mainMenuButtonSTR = "Main Menu";
    std::string MoreGamesButtonSTR = "More Games";

    void OnEnable() override;
    void OnGUI() override;
    Routine rollCredits();
};

}  // namespace bm
