#pragma once
// The options screen: a box with buttons that open the graphics, audio, input and controls sub-screens
// (drawn beside it through their "drawGUI" message) and a button back to the main menu screen.
#include <memory>
#include <string>

#include "frontend/MenuConstants.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/gui/TextureRef.h"
#include "platform/math/Vector2.h"

namespace bm {

class GameObject;
class GuiSkin;

class OptionState : public Component {
public:
    Vector2 offset = MenuConstants::OFFSET;
    TextureRef backTexture;
    Ref<GameObject> graphicsGO;
    Ref<GameObject> audioGO;
    Ref<GameObject> inputGO;
    Ref<GameObject> controlsGO;  // the key bindings
    Ref<GameObject> mainMenuGO;
    std::shared_ptr<GuiSkin> guiSkin0;
    Ref<GameObject> m_selectedObject;  // the open sub-screen
    std::string optionMenuSTR = "Option Menu";
    std::string graphicsButtonSTR = "Graphics";
    std::string audioButtonSTR = "Audio";
    std::string inputButtonSTR = "Input";
    std::string controlsButtonSTR = "Controls";
    std::string mainMenuSTR = "Main Menu";

    void OnEnable() override;
    void OnDisable() override;
    void OnGUI() override;

    // Makes `go` the open sub-screen and activates it; the one open before stays active.
    void openSubScreen(GameObject* go);
};

}  // namespace bm
