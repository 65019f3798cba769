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
        co_await seconds(fadeTime);
        ++m_index;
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
    g.Label(GUIHelper::screenRect(a, 0.475f, 0.4f, 0.4f, 0.1f), entry(jobs));
    g.Label(GUIHelper::screenRect(a, 0.475f, 0.45f, 0.4f, 0.1f), entry(workers));

    const Vector3 p = transform().position();
    const float left = p.x + offset.x;
    const float top = p.y + offset.y;
    g.Box(GUIHelper::screenRect(a, left, top, 0.35f, 0.625f), creditsSTR);
    if (g.Button(GUIHelper::screenRect(a, left + 0.05f, top + 0.5f, 0.25f, 0.1f), mainMenuButtonSTR)) {
        if (GameObject* menu = mainMenuGO.get()) menu->SetActive(true);
        gameObject().SetActive(false);
        return;
    }
    if (g.Button(GUIHelper::screenRect(a, left + 0.05f, top + 0.35f, 0.25f, 0.1f), MoreGamesButtonSTR))
        UrlOpener::OpenURL(a, kits(a).settings().moreGamesUrl);
}

}  // namespace bm
