#pragma once
// The level-select screen: pages of levelsPerRow x levelsPerCol level buttons; levels above the
// highest unlocked one ("XX_MAXX_LEVEL") are drawn disabled; a level's button loads the scene of
// that build index after resetting the start spawner and round.
#include <memory>
#include <string>

#include "frontend/MenuConstants.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/gui/TextureRef.h"
#include "platform/math/Vector2.h"

namespace bm {

class App;
class GameObject;
class GuiSkin;

class StageSelect : public Component {
public:
    // Stage progress in the plain store (the keys of MenuHelpers).
    static constexpr const char* kMaxLevelKey = "XX_MAXX_LEVEL";
    static constexpr const char* kStartRoundKey = "XX_START_ROUND";
    static constexpr const char* kStartSpawnerKey = "XX_START_SPAWNER";

    Vector2 offset = MenuConstants::OFFSET;
    Ref<GameObject> mainMenuGO;
    TextureRef backgroundTexture;
    std::shared_ptr<GuiSkin> guiSkin0;
    int levelsPerRow = 3;
    int levelsPerCol = 4;
    int m_maxPages = 0;
    int m_page = 0;
    int maxLevels = 30;
    std::string stageSelectSTR = "Level Select";
    std::string levelPrefix = "Level ";
    std::string mainMenuButtonSTR = "Main Menu";
    std::string nextPageButtonSTR = ">>";
    std::string prevPageButtonSTR = "<<";
    Vector2 levelButtonSize{0.2f, 0.1f};
    Vector2 buttonSpaceOffset{0.0f, 0.0f};

    void Start() override;
    void OnGUI() override;

    // The first level number on page p.
    int firstLevelOnPage(int p) const { return levelsPerCol * p * levelsPerRow + 1; }
    static int maxLevel(App& app);
};

}  // namespace bm
