#pragma once
// The case screen: the case list with the player's keys, opening a case for one key, the roll
// strip of 50 tiles drawn from the case's five rarity tiers that scrolls, slows down and stops,
// the drop under the line checker (its picture and price, the achievement counters) kept as an
// inventory record or discarded, and the sell panel the inventory opens for one owned item.
// Keeping or discarding reloads the case-opening scene (28); a sale loads scene 29. Where the
// inventory is shown the component sits on the canvas object named "Canvas".
//
// The roll draw (r from 0 to 999): 0-500 tier 0, 501-720 a repeat of the previous tile, 721-830
// tier 1, 831-950 tier 2, 951-990 tier 3, 991-999 tier 4. The drop is what the stopped strip
// shows under the line checker; there is no separate draw of the result.
//
// Tile and catalogue indices are trusted only as far as the catalogue reaches: a drop, an
// opening or a sell request whose case, tier or item index lies outside it is logged and shows
// no price, spends no key, or opens no panel.
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "services/BuildIndex.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/store/SecureValue.h"
#include "profile/Case.h"
#include "profile/TamperWatch.h"
#include "platform/gui/ui/Text.h"
#include "platform/gui/ui/Image.h"
#include "platform/core/GameObject.h"

namespace bm {

class App;

class CaseScreen : public Component {
public:
    using Item = CaseItem;

    static constexpr int kCaseScene = build::kCaseOpening;
    static constexpr int kInventoryScene = build::kInventory;
    static constexpr int kTiles = 50;
    static constexpr float kStartSpeed = -890.0f;
    static constexpr float kStartPower = 25.0f;

    // Run-wide state, kept per App: the strip speed (units per second along x,
    // negative = leftwards) that the strip mover reads, and the record number on the sell panel.
    struct Statics {
        float rollSpeed = 0.0f;
        int iNum = 0;
    };
    static float& rollSpeed(App& app);
    static int& iNum(App& app);

    // The tier of a roll draw r (0 to 999), or -1 for a repeat of the previous tile.
    static int tierOfDraw(int r);
    // The achievement counter a drop of this tier raises ("achievement2", "achievement3",
    // "achievement1" for tiers 0, 3, 4), or -1.
    static int achievementOfTier(int tier);

    // Scene-set fields have no code default.
    SecureBool cheat{false};
    std::vector<Case> casesList;
    std::array<Ref<GameObject>, Case::kTiers> WeaponLevelPrefabs;
    std::array<Ref<Image>, Case::kTiers> weaponImages;
    int startKeyCount = 3;
    Ref<GameObject> casePrefab;
    Ref<GameObject> caseContent;
    Ref<Text> caseName;
    Ref<Image> caseImg;
    Ref<Text> caseKeyCount;
    Ref<Image> caseKeyImg;
    Ref<GameObject> OpenButton;
    Ref<GameObject> caseViewPanel;
    Ref<GameObject> caseRandomPanel;
    Ref<GameObject> KeyMessagePanel;
    Ref<GameObject> rollPanel;
    Ref<GameObject> lineChecker;
    bool caseOpen = false;
    float rollPower = 0.0f;
    Ref<GameObject> checkSprite;  // the tile last hit under the line checker
    int weaponIndex = 0;
    int dropId = 0;
    Ref<GameObject> droppedWeaponPanel;
    Ref<Image> droppedWeaponImage;
    Ref<Text> droppedWeaponPrice;
    Ref<GameObject> sellPanel;
    Ref<Text> nameSell;
    Ref<Image> spriteSell;
    Ref<Text> priceSell;
    float nprice = 0.0f;
    std::string sName;
    bool soundCheck = false;
    std::string indexCheck;
    // The game's sound player: plays a named sound once per call ("Info", "Roll", "OpenCase").
    std::function<void(const std::string&)> playSound;
    // Replaces the roll draw (0 to 999) when set; tests give fixed draws.
    std::function<int()> drawOverride;

    void Start() override;
    void Update() override;

    // The buttons.
    void caseOpenButton(int currentCase);
    void ApplyButton();
    void CancelButton();
    void BuyMoreKeys();
    void SellThisItem();
    void UseSkin();
    // Called by an inventory item: case, tier, item index and inventory record number.
    void SellItem(int c, int l, int w, int n);

    void CreateCases();
    void CasesRandom(int caseID);
    void OnCheatingDetected() { cheat = true; }

private:
    void roll();
    void showDrop(GameObject& tile);
    void tickCheck(const GameObject* tile);
    void sound(const std::string& name);
    int draw();
    TamperWatch watch_;
    bool dropShown_ = false;  // stands in for the drop panel when the scene has none
};

}  // namespace bm
