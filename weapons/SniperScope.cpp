/*
 * Swaps the rifle model for a scope picture, following the weapon's aimed flag on each GUI call.
 */
#include "weapons/SniperScope.h"

#include "platform/core/App.h"
#include "platform/gui/Gui.h"
#include "weapons/WeaponScript.h"

namespace bm {

SniperScope::SniperScope(const SniperScope& other) = default;

void SniperScope::Awake() { weapon = GetComponent<WeaponScript>(); }

void SniperScope::OnGUI() {
    if (!weapon) return;
    if (!weapon->aimed) {
        for (auto& o : objectsToDeactivate)
            if (o) o->SetActive(true);
        return;
    }
    const int W = app().screen().width;
    const float H = static_cast<float>(app().screen().height);
    // At 1920 x 1080 the picture is 1944 wide and starts at x = 960 - 972 = -12, covering the full
    // width.
    gui().DrawTexture(Rect(static_cast<float>(W / 2) - 0.9f * H, 0, 1.8f * H, H), scopeTexture);
    for (auto& o : objectsToDeactivate)
        if (o) o->SetActive(false);
}

}  // namespace bm
