/*
 * Turns the selected weapon's state and the character's speed into one gap width, then draws four
 * boxes around the screen centre at that gap. Update writes distance and crosshair, and OnGUI
 * reads them, so a pause leaves the last gap standing. Awake and Start both look up the
 * references, and one already set is kept.
 */
#include "weapons/WeaponCrosshair.h"

#include "character/CharacterMotor.h"
#include "platform/core/App.h"
#include "platform/gui/Gui.h"
#include "platform/input/Input.h"
#include "platform/math/Mathf.h"
#include "weapons/WeaponManager.h"
#include "weapons/WeaponScript.h"

namespace bm {

WeaponCrosshair::WeaponCrosshair(const WeaponCrosshair& other) = default;

void WeaponCrosshair::findReferences() {
    GameObject& root = gameObject().root();
    if (!motor) motor = root.GetComponent<CharacterMotor>();
    if (!weaponManager) weaponManager = root.GetComponentInChildren<WeaponManager>(true);
}

void WeaponCrosshair::Awake() { findReferences(); }

void WeaponCrosshair::Start() {
    lineStyle = GuiStyle("crosshair");
    lineStyle.normal.background = crosshairTexture;
    findReferences();
}

void WeaponCrosshair::Update() {
    // The last weapon is kept while none is selected.
    if (weaponManager && weaponManager->SelectedWeapon) weaponScript = weaponManager->SelectedWeapon;
    if (app().time().paused()) return;
    WeaponScript* w = weaponScript.get();
    const float r = crosshairResponce;
    if (!dynamicCrosshair) {
        distance = defaultDistance;
    } else {
        const bool click = app().input().GetMouseButtonDown(0);
        float target = defaultDistance;
        bool grew = false;
        if (!w || (!click && !w->fire)) {
            if (motor && motor->Walking) target = r + 2.0f * motor->movement.velocity.magnitude();
        } else if (w->singleFire) {
            if (click && w->canFire && !w->isReload && !w->noBullets) {
                // With the defaults and no closing in between, clicks from 40 give 100, 160, 220
                // and 280, where the growth stops because 280 is past 240.
                if (distance < 4 * r) distance += r;
                grew = true;
            }
        } else if (w->fire && !w->noBullets) {
            target = 2 * r;
        }
        // Covers a share of the remaining way: a 0.03 s frame with smooth 0.3 covers a tenth. The
        // clamp keeps a long frame from overshooting.
        if (!grew) distance = Mathf::Lerp(distance, target, Mathf::Clamp01(app().time().deltaTime / smooth));
    }
    if (w) crosshair = !w->aimed;
}

void WeaponCrosshair::OnGUI() {
    const int W = app().screen().width;
    const int H = app().screen().height;
    if (distance > static_cast<float>(H / 2) || !crosshair) return;
    Gui& g = gui();
    const float w = static_cast<float>(W), h = static_cast<float>(H);
    // At screen width 1920, gap 40 and length 15 the left bar spans 925 to 940 and the right one
    // starts at 980.
    g.Box(Rect((w - distance) * 0.5f - length, (h - width) * 0.5f, length, width), "", lineStyle);
    g.Box(Rect((w + distance) * 0.5f, (h - width) * 0.5f, length, width), "", lineStyle);
    g.Box(Rect((w - width) * 0.5f, (h - distance) * 0.5f - length, width, length), "", lineStyle);
    g.Box(Rect((w - width) * 0.5f, (h + distance) * 0.5f, width, length), "", lineStyle);
}

}  // namespace bm
