/*
 * Reveals the objects of three sniper rifles at start, testing each unlock key independently of
 * the others. Nothing is deactivated here, so objects of weapons not bought keep the state they
 * had.
 */
#include "profile/unlockweapon.h"

#include "platform/core/App.h"
#include "platform/core/GameObject.h"
#include "platform/store/SecureStore.h"
#include "profile/ProfileKeys.h"

namespace bm {

void unlockweapon::Start() {
    App& a = app();
    watch_.watch(a, [ref = Ref<unlockweapon>(this)] {
        if (ref) ref->OnCheatingDetected();
    });
    SecureStore& s = a.secureStore();
    auto activate = [](std::array<Ref<GameObject>, 4>& objects) {
        // Array places with no object are skipped.
        for (auto& o : objects)
            if (GameObject* g = o.get()) g->SetActive(true);
    };
    if (s.HasKey(keys::MK16Unlock)) activate(mk16unlock);
    if (s.HasKey(keys::SR25Unlock)) activate(SR25unlock);
    if (s.HasKey(keys::AWPUnlock)) activate(AWPunlock);
}

}  // namespace bm
