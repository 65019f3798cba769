/*
 * Draws the options box and tracks which sub-screen is open. A button passes its object to
 * openSubScreen, and from the next OnGUI call that object receives "drawGUI" before the box is
 * drawn. Enabling or disabling the screen forgets the selection.
 */
#include "frontend/OptionState.h"

#include "frontend/GUIHelper.h"
#include "platform/core/App.h"
#include "platform/gui/Gui.h"

namespace bm {

void OptionState::OnEnable() {
    m_selectedObject = nullptr;
    // Children are activated with the screen, though none is drawn from here until selected.
    for (auto& child : gameObject().children()) child->SetActive(true);
}

void OptionState::OnDisable() { m_selectedObject = nullptr; }

void OptionState::openSubScreen(GameObject* go) {
    m_selectedObject = go;
    if (go) go->SetActive(true);
}

void OptionState::OnGUI() {
    App& a = app();
    Gui& g = gui();
    g.skin = guiSkin0;
    if (backTexture) g.DrawTexture(GUIHelper::screenRect(a, 0, 0, 1, 1), backTexture);
    if (GameObject* sub = m_selectedObject.get()) sub->SendMessage("drawGUI");

    const Vector3 p = transform().position();
    const float left = p.x + offset.x;
    const float top = p.y + offset.y;
    // Positions and sizes are screen fractions: a 0.25 button inset by 0.05 is centred in the 0.35
    // box.
    const Rect box = GUIHelper::screenRect(a, left, top, 0.35f, 0.625f);
    g.Box(box, "");
    g.Box(box, optionMenuSTR);

    const float x = left + 0.05f;
    if (g.Button(GUIHelper::screenRect(a, x, top + 0.09f, 0.25f, 0.08f), graphicsButtonSTR)) openSubScreen(graphicsGO.get());
    if (g.Button(GUIHelper::screenRect(a, x, top + 0.19f, 0.25f, 0.08f), audioButtonSTR)) openSubScreen(audioGO.get());
    if (g.Button(GUIHelper::screenRect(a, x, top + 0.29f, 0.25f, 0.08f), inputButtonSTR)) openSubScreen(inputGO.get());
    // This button appears only if a controls screen is assigned.
    if (controlsGO && g.Button(GUIHelper::screenRect(a, x, top + 0.39f, 0.25f, 0.08f), controlsButtonSTR))
        openSubScreen(controlsGO.get());
    if (g.Button(GUIHelper::screenRect(a, x, top + 0.5f, 0.25f, 0.1f), mainMenuSTR)) {
        if (GameObject* menu = mainMenuGO.get()) menu->SetActive(true);
        gameObject().SetActive(false);
    }
}

}  // namespace bm
