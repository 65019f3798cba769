/*
 * Draws the ammunition counter and the slot bar from values that Update refreshes each frame.
 * Update and OnGUI share color and currentWeapon: while the selection differs from currentWeapon,
 * Update dims color and finally moves currentWeapon over, and once the two agree OnGUI brightens
 * color again. Neither half completes a switch alone.
 */
#include "weapons/AmmoDisplay.h"

#include <cmath>
#include <string>

#include "platform/core/App.h"
#include "platform/gui/Gui.h"
#include "platform/math/Mathf.h"
#include "weapons/WeaponManager.h"
#include "weapons/WeaponScript.h"

namespace bm {

AmmoDisplay::AmmoDisplay(const AmmoDisplay& other) = default;

namespace {
constexpr float kFadeRate = 20.0f;
constexpr float kDimmed = 0.3f;
constexpr float kLit = 0.9f;
constexpr float kJumpBelow = 0.32f;
constexpr float kDimText = 0.7f;  // an unselected slot's name: grey, still above 4.5:1 on its box

// Rounds to the nearest whole number, halves away from zero, so 2.5 is shown as 3.
std::string whole(float v) { return std::to_string(static_cast<long long>(std::lround(v))); }
}  // namespace

void AmmoDisplay::Awake() {
    if (!weaponManager) weaponManager = GetComponent<WeaponManager>();
}

void AmmoDisplay::Update() {
    if (!weaponManager) return;
    WeaponScript* selected = weaponManager->SelectedWeapon.get();
    // With nothing selected the last weapon is kept, so the counter goes on showing it.
    if (selected) weaponscript = selected;
    if (WeaponScript* w = weaponscript.get()) {
        const AmmoCount a = w->ammo();
        if (a.counted) {
            if (a.clipFed) bulletsLeft = a.inClip;
            clips = static_cast<float>(a.reserve);
        }
    }
    if (currentWeapon.get() != selected) {
        // The fade only approaches 0.3, which is why the jump waits for 0.32 and not for 0.3
        // itself. At 0.02 s per frame each step covers 0.4 of the gap: 0.9 goes to 0.66, 0.52,
        // 0.43 and so on, and passes 0.32 on the seventh step. As color starts at 0, the first
        // weapon selected takes over at once.
        color = Mathf::Lerp(color, kDimmed, kFadeRate * app().time().deltaTime);
        if (color < kJumpBelow) currentWeapon = selected;
    }
}

std::string AmmoDisplay::counterText() const {
    const WeaponScript* w = weaponscript.get();
    if (!w) return {};
    const AmmoCount a = w->ammo();
    if (!a.counted) return kInfinity;
    if (!a.clipFed) return whole(clips);
    return std::to_string(bulletsLeft) + " | " + whole(clips);
}

void AmmoDisplay::OnGUI() {
    if (!display) return;
    Gui& g = gui();
    if (guiStyle) g.skin = guiStyle;
    const float W = static_cast<float>(app().screen().width);
    const float H = static_cast<float>(app().screen().height);
    g.color = Color::white();
    if (weaponscript) g.Box(Rect(W - 110, H - 55, 100, 45), counterText());
    if (!weaponManager) return;
    const auto& all = weaponManager->allWeapons;
    if (all.empty()) return;
    const float width = W / static_cast<float>(all.size());
    WeaponScript* selected = weaponManager->SelectedWeapon.get();
    for (std::size_t i = 0; i < all.size(); ++i) {
        const WeaponScript* w = all[i].get();
        float opacity = kDimmed;
        // The null test matters: an empty slot would otherwise equal an empty currentWeapon and be
        // highlighted.
        if (w && w == currentWeapon.get() && w == selected) {
            // The highlight brightens once per frame, in the pass that draws.
            if (g.isRepaint()) color = Mathf::Lerp(color, kLit, kFadeRate * app().time().deltaTime);
            opacity = color;
        }
        // The highlight shows in the text's brightness: the box behind stays dark enough for the
        // dimmest name to be read over a bright sky.
        const float shade = kDimText + (1.0f - kDimText) * (opacity - kDimmed) / (kLit - kDimmed);
        // Opacity 0.3 gives a shade of 0.7, 0.6 gives 0.85 and 0.9 gives full white.
        g.contentColor = Color(shade, shade, shade, 1);
        g.Box(Rect(width * static_cast<float>(i), 0, width, 30), w ? w->weaponName : std::string());
    }
    g.contentColor = Color::white();
}

}  // namespace bm
