#pragma once
// The graphics sub-screen of the options screen: the engine's quality level and two buttons that
// raise or lower it. Drawn when the options screen sends "drawGUI".
#include <string>

#include "frontend/MenuConstants.h"
#include "platform/core/Component.h"
#include "platform/math/Vector2.h"

namespace bm {

class GraphicsState : public Component {
public:
    Vector2 offset = MenuConstants::OFFSET;
    std::string graphicsSTR = "Graphics Menu";
    // The scene is expected to set both labels.
    std::string increaseQualitySTR = "<<";
    std::string decreaseQualitySTR = "<<";
    Vector2 graphicButtonSize{0.1f, 0.1f};

    GraphicsState();
    void drawGUI();
};

}  // namespace bm
