/*
 * Activates the objects of bought workshop weapons once, at start; a purchase made later shows
 * only when a new instance starts.
 */
#include "profile/WeaponUnlocks.h"

#include "platform/core/App.h"
#include "platform/core/GameObject.h"
#include "platform/store/SecureStore.h"
#include "profile/ShopWeapons.h"

namespace bm {

void WeaponUnlocks::Start() {
    App& a = app();
    watch_.watch(a, [ref = Ref<WeaponUnlocks>(this)] {
        if (ref) ref->OnCheatingDetected();
    });
    SecureStore& s = a.secureStore();
    for (const ShopWeapon& w : ShopWeapons::all()) {
        auto it = unlocks.find(w.name);
        // find() is used because operator[] would add an empty entry for each weapon not set up
        // here.
        if (it == unlocks.end() || !s.HasKey(w.unlockKey)) continue;
        for (auto& o : it->second)
            if (GameObject* g = o.get()) g->SetActive(true);
    }
}

}  // namespace bm
