/*
 * Shows one job with its worker while a coroutine moves the index on, and draws the buttons that
 * leave the screen or open a web page. OnEnable sets the index back to the first entry and starts
 * the coroutine; OnGUI only reads the index, so both lists stay in step.
 */
#include "frontend/CreditState.h"

#include "frontend/GUIHelper.h"
#include "platform/core/App.h"
#include "platform/gui/Gui.h"
#include "platform/kits/Kits.h"
#include "platform/web/UrlOpener.h"

namespace bm {

void CreditState::OnEnable() {
    m_index = 0;
    StartCoroutine(rollCredits());
}

Routine CreditState::rollCredits() {
    while (true) {
        // fadeTime is read again on each round, so a change counts from the next wait.
        co_await seconds(fadeTime);
        ++m_index;
        // Three jobs give 0, 1, 2, 0; an empty list keeps returning to 0. The length of workers
        // plays no part.
        if (m_index >= static_cast<int>(jobs.size())) m_index = 0;
    }
}

void CreditState::OnGUI() {
    App& a = app();
    Gui& g = gui();
    g.skin = guiSkin0;
    if (backgroundTexture) g.DrawTexture(GUIHelper::screenRect(a, 0, 0, 1, 1), backgroundTexture);
    // A scene may list fewer workers than jobs (or none at all); a missing entry shows as empty.
    auto entry = [this](const std::vector<std::string>& list) {
        return m_index >= 0 && m_index < static_cast<int>(list.size()) ? list[static_cast<std::size_t>(m_index)] : std::string();
    };
    const Vector3 p = transform().position();
    const float left = p.x + offset.x;
    const float top = p.y + offset.y;
    g.Box(GUIHelper::screenRect(a, left, top, 0.35f, 0.625f), creditsSTR);
    // The entry in the panel, between its title and its buttons.
    GuiStyle centred = g.style("label");
    // centred is a copy, so the skin's own label style keeps its alignment.
    centred.alignment = TextAnchor::MiddleCenter;
    g.Label(GUIHelper::screenRect(a, left + 0.025f, top + 0.13f, 0.3f, 0.08f), entry(jobs), centred);
    g.Label(GUIHelper::screenRect(a, left + 0.025f, top + 0.21f, 0.3f, 0.08f), entry(workers), centred);
    if (g.Button(GUIHelper::screenRect(a, left + 0.05f, top + 0.5f, 0.25f, 0.1f), mainMenuButtonSTR)) {
        if (GameObject* menu = mainMenuGO.get()) menu->SetActive(true);
        gameObject().SetActive(false);
        return;
    }
    if (g.Button(GUIHelper::screenRect(a, left + 0.05f, top + 0.35f, 0.25f, 0.1f), MoreGamesButtonSTR))
        UrlOpener::OpenURL(a, kits(a).settings().moreGamesUrl);
}

}  // namespace bm
