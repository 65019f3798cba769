#include "frontend/GraphicsState.h"

#include "frontend/GUIHelper.h"
#include "platform/core/App.h"
#include "platform/gui/Gui.h"
#include "platform/render/QualitySettings.h"

namespace bm {

GraphicsState::GraphicsState() { on("drawGUI", &GraphicsState::drawGUI); }

void GraphicsState::drawGUI() {
    App& a = app();
    Gui& g = gui();
    const Vector3 p = transform().position();
    const float left = p.x + offset.x;
    const float top = p.y + offset.y;
    const Rect box = GUIHelper::screenRect(a, left + MenuConstants::OPTION_MENU_OFFSET, top, 0.45f, 0.625f);
    g.Box(box, "");
    g.Box(box, graphicsSTR);
    g.Label(GUIHelper::screenRect(a, left + 0.47f, top + 0.1f, 0.35f, 0.475f),
            "Graphics Quality: " + QualitySettings::current(a).name);
    if (g.Button(GUIHelper::screenRect(a, left + 0.52f, top + 0.2f, graphicButtonSize.x, graphicButtonSize.y), increaseQualitySTR))
        QualitySettings::IncreaseLevel(a);
    if (g.Button(GUIHelper::screenRect(a, left + 0.67f, top + 0.2f, graphicButtonSize.x, graphicButtonSize.y), decreaseQualitySTR))
        QualitySettings::DecreaseLevel(a);
}

}  // namespace bm
