#pragma once
// The weapon-tools counter of a screen (one per scene that shows weapon tools). The in-memory
// value is authoritative while the scene runs and is written back to "Currentweapontools" on
// every change and, flushed, when the screen goes back to the menu. A fresh or spent-out profile
// (0 tools) is shown 50, stored by the next write. The kill bonus flag `tools5` (and `tools100`)
// of pendingBonuses() is paid once at start.
#include "services/BuildIndex.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/store/SecureValue.h"
#include "profile/TamperWatch.h"
#include "platform/gui/ui/Text.h"
#include "services/ServiceHub.h"

namespace bm {


class WeaponToolsCounter : public Component {
public:
    static constexpr int kFreshTools = 50;
    static constexpr int kMenuScene = build::kMenu;

    SecureInt weaponTools{0};
    Ref<Text> weaponToolsText;
    SecureBool cheat{false};
    Ref<ServiceHub> adHub;

    void Start() override;

    bool canBuy(int amount) const { return weaponTools >= amount; }
    // Adds `amount` (may be negative) to the weapon tools, shows and stores them (not flushed).
    void changeTools(int amount);
    // In memory only: neither shown nor stored.
    void Add5WeaponTools() { weaponTools += 5; }
    // The back button: an interstitial, the menu scene, and the tools stored and flushed.
    void changeScene();
    // Erases every key of both stores.
    void resetAll();
    void OnCheatingDetected() { cheat = true; }

private:
    void show();
    void store();
    TamperWatch watch_;
};

}  // namespace bm
