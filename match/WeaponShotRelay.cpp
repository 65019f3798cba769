/*
 * Passes a weapon's shot on to the player's network controller. Start looks up the WeaponScript
 * beside this component and the controller on the root object, and Fire has the weapon's behaviour
 * describe the shot to a small receiver whose overrides each forward one kind of shot. Without a
 * controller on the root, Fire ends silently; without a weapon it logs an error.
 */
#include "match/WeaponShotRelay.h"

#include "match/PlayerNetworkController.h"
#include "platform/core/App.h"
#include "platform/core/GameObject.h"
#include "weapons/WeaponScript.h"

namespace bm {

namespace {
constexpr const char* kNoWeapon = "WeaponScript should be attached to same gameObject";
}

WeaponShotRelay::WeaponShotRelay(const WeaponShotRelay& other)
    : WeaponFireRelay(other), playerRoot(other.playerRoot), weapScript(other.weapScript), pnc(other.pnc) {}

void WeaponShotRelay::Start() {
    weapScript = GetComponent<WeaponScript>();
    playerRoot = &gameObject().root();
    pnc = playerRoot->GetComponent<PlayerNetworkController>();
    if (!weapScript) {
        app().log().error(kNoWeapon);
        return;
    }
    // A relay already registered with the weapon is kept, so the first one wins.
    if (!weapScript->wsc) weapScript->wsc = this;
}

void WeaponShotRelay::Fire() {
    WeaponScript* w = weapScript.get();
    if (!w) {
        app().log().error(kNoWeapon);
        return;
    }
    PlayerNetworkController* sync = pnc.get();
    if (!sync) return;
    // Exists only during this call and holds a bare reference to the controller.
    struct ToSync final : ShotReceiver {
        PlayerNetworkController& sync;
        explicit ToSync(PlayerNetworkController& s) : sync(s) {}
        void machineGunShot(float errorAngle) override { sync.syncMachineGun(errorAngle); }
        void shotgunShot(std::int32_t pellets) override { sync.syncShotGun(pellets); }
        void grenadeLauncherShot(float initialSpeed) override { sync.syncGrenadeLauncher(initialSpeed); }
        void knifeStab() override { sync.syncKnife(); }
    } to(*sync);
    w->behaviour().describeShot(*w, to);
}

}  // namespace bm
