/*
 * Keeps a screen's weapon-tools balance in step with its label and the secure store. Start() loads
 * the balance, then pays any pending bonuses; later changes go through changeTools(), which shows
 * and stores the sum.
 */
#include "profile/WeaponToolsCounter.h"

#include <string>

#include "platform/core/App.h"
#include "platform/gui/ui/Text.h"
#include "platform/store/SecureStore.h"
#include "profile/PendingBonuses.h"
#include "services/StoreKeys.h"
#include "services/ServiceHub.h"

namespace bm {

void WeaponToolsCounter::Start() {
    App& a = app();
    adHub = a.FindObjectOfType<ServiceHub>();
    SecureStore& s = a.secureStore();
    weaponTools = s.GetInt(keys::Currentweapontools, weaponTools);
    // Written before the starting amount is put in, so the key exists but still holds 0.
    s.SetInt(keys::Currentweapontools, weaponTools);
    if (weaponTools == 0) weaponTools = kFreshTools;  // shown, stored by the next write
    show();
    watch_.watch(a, [ref = Ref<WeaponToolsCounter>(this)] {
        if (ref) ref->OnCheatingDetected();
    });
    PendingBonuses& bonuses = pendingBonuses(a);
    // Bonuses add to the shown amount: a stored 0 becomes 50, then 55 with tools5 and 155 with
    // tools100. Each flag is cleared once paid, or the next counter to start would pay it again.
    if (bonuses.tools5) {
        weaponTools += 5;
        show();
        store();
        bonuses.tools5 = false;
    }
    if (bonuses.tools100) {
        weaponTools += 100;
        show();
        store();
        bonuses.tools100 = false;
    }
}

void WeaponToolsCounter::changeTools(int amount) {
    weaponTools += amount;
    show();
    store();
}

void WeaponToolsCounter::changeScene() {
    App& a = app();
    if (ServiceHub* hub = adHub.get()) hub->showUnaskedInterstitial();
    a.log().info("Reklam gosterildi ");
    a.LoadScene(kMenuScene);
    store();
    // Save() comes after store(), so that the flush includes the latest balance.
    a.secureStore().Save();
}

void WeaponToolsCounter::resetAll() { app().secureStore().DeleteAll(); }

void WeaponToolsCounter::show() {
    if (Text* t = weaponToolsText.get()) t->text = std::to_string(weaponTools.get());
}

void WeaponToolsCounter::store() { app().secureStore().SetInt(keys::Currentweapontools, weaponTools); }

}  // namespace bm
