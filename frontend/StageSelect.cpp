/*
 * Draws the level-select screen and acts on its buttons. Start works out the page count once;
 * OnGUI then draws the grid for m_page, loads a chosen level, turns the pages and hands over to
 * the main menu. Progress is read from the plain store on each OnGUI call, so the buttons follow
 * it.
 */
#include "frontend/StageSelect.h"

#include "frontend/GUIHelper.h"
#include "platform/core/App.h"
#include "platform/gui/Gui.h"
#include "platform/store/PlainStore.h"

namespace bm {

// With nothing stored the answer is 1, so a new player can open level 1.
int StageSelect::maxLevel(App& app) { return app.plainStore().GetInt(kMaxLevelKey, 1); }

void StageSelect::Start() {
    const int perPage = levelsPerRow * levelsPerCol;
    // Rounds up so that a part-filled last page counts: 30 levels at 12 a page give 41 / 12 = 3
    // pages.
    if (maxLevels > 0 && perPage > 0) m_maxPages = (maxLevels + perPage - 1) / perPage;
}

void StageSelect::OnGUI() {
    App& a = app();
    Gui& g = gui();
    g.skin = guiSkin0;
    if (backgroundTexture) g.DrawTexture(GUIHelper::screenRect(a, 0, 0, 1, 1), backgroundTexture);

    const Vector3 p = transform().position();
    const float left = p.x + offset.x;
    const float c = p.y + offset.y;
    const Rect box = GUIHelper::screenRect(a, left, c - 0.1f, 0.9f, 0.725f);
    g.Box(box, "");
    g.Box(box, stageSelectSTR);

    const int unlocked = maxLevel(a);
    int n = firstLevelOnPage(m_page);
    int chosen = 0;
    // levelsPerRow counts the rows and levelsPerCol the buttons across: by default m_page 1 holds
    // levels 13 to 24 in three rows of four.
    for (int i = 0; i < levelsPerRow && n <= maxLevels; ++i)
        for (int j = 0; j < levelsPerCol && n <= maxLevels; ++j, ++n) {
            const float x = left + 0.05f + (levelButtonSize.x + buttonSpaceOffset.x) * static_cast<float>(j);
            const float y = c + (levelButtonSize.y + buttonSpaceOffset.y) * static_cast<float>(i);
            g.enabled = n <= unlocked;
            if (g.Button(GUIHelper::screenRect(a, x, y, levelButtonSize.x, levelButtonSize.y), levelPrefix + std::to_string(n)))
                chosen = n;
        }
    // Without this a locked last level would leave the buttons below disabled too.
    g.enabled = true;
    if (chosen > 0) {
        a.plainStore().SetInt(kStartSpawnerKey, 0);
        a.plainStore().SetInt(kStartRoundKey, 1);
        a.LoadScene(chosen);
    }

    if (m_maxPages > 1) {
        // Paging wraps round: back from page 0 goes to the last page.
        if (g.Button(GUIHelper::screenRect(a, 0.1f, c + 0.35f, 0.15f, 0.1f), prevPageButtonSTR))
            m_page = m_page > 0 ? m_page - 1 : m_maxPages - 1;
        if (g.Button(GUIHelper::screenRect(a, 0.72f, c + 0.35f, 0.15f, 0.1f), nextPageButtonSTR))
            m_page = m_page + 1 < m_maxPages ? m_page + 1 : 0;
    }
    if (g.Button(GUIHelper::screenRect(a, left + 0.3f, c + 0.45f, 0.3f, 0.1f), mainMenuButtonSTR)) {
        if (GameObject* menu = mainMenuGO.get()) menu->SetActive(true);
        gameObject().SetActive(false);
    }
}

}  // namespace bm
