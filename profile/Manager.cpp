/*
 * Keeps the weapon-tool count in a member that is read from the secure store at Start and written
 * back by store(). Start then pays the pending tool bonuses, which live in the App's state and so
 * outlast this component. changeMoney adjusts the count, and changeScene stores it once more and
 * saves the store.
 */
#include "profile/Manager.h"

#include <string>

#include "platform/core/App.h"
#include "platform/gui/ui/Text.h"
#include "platform/store/SecureStore.h"
#include "profile/PendingBonuses.h"
#include "services/StoreKeys.h"
#include "services/ReklamTamEkran.h"

namespace bm {

void Manager::Start() {
    App& a = app();
    reklamcagir5 = a.FindObjectOfType<ReklamTamEkran>();
    SecureStore& s = a.secureStore();
    weapontools = s.GetInt(keys::Currentweapontools, weapontools);
    s.SetInt(keys::Currentweapontools, weapontools);
    // Any stored 0 is replaced here, but only in memory: the SetInt above has already run, so the
    // store keeps 0 for now.
    if (weapontools == 0) weapontools = kFreshTools;  // shown, stored by the next write
    show();
    watch_.watch(a, [ref = Ref<Manager>(this)] {
        if (ref) ref->OnCheatingDetected();
    });
    PendingBonuses& bonuses = pendingBonuses(a);
    if (bonuses.tools5) {
        weapontools += 5;
        show();
        store();
        // Clearing the flag keeps the next Start from paying again.
        bonuses.tools5 = false;
    }
    if (bonuses.tools100) {
        weapontools += 100;
        show();
        store();
        bonuses.tools100 = false;
    }
}

void Manager::changeMoney(int amount) {
    weapontools += amount;
    show();
    store();
}

void Manager::changeScene() {
    App& a = app();
    if (ReklamTamEkran* hub = reklamcagir5.get()) hub->UnaskedReklam();
    a.log().info("Reklam gosterildi ");
    a.LoadScene(kMenuScene);
    store();
    a.secureStore().Save();
}

void Manager::resetAll() { app().secureStore().DeleteAll(); }

void Manager::show() {
    if (Text* t = weapontoolsText.get()) t->text = std::to_string(weapontools.get());
}

void Manager::store() { app().secureStore().SetInt(keys::Currentweapontools, weapontools); }

}  // namespace bm
