#include "profile/Watch.h"

#include "platform/core/App.h"
#include "platform/core/GameObject.h"
#include "platform/gui/ui/Text.h"
#include "profile/Manager.h"
#include "services/ReklamTamEkran.h"

namespace bm {

void Watch::Awake() { reklamcagir2 = app().FindObjectOfType<ReklamTamEkran>(); }

std::string Watch::message() const { return "You have gained " + std::to_string(extra) + " weapon tools!"; }

void Watch::watchAds() {
    if (ReklamTamEkran* hub = reklamcagir2.get()) hub->RewardedReklam();
    extra = app().random().RangeInt(50, 99);
    if (Manager* m = mng.get()) m->changeMoney(extra);
    if (GameObject* b = back.get()) b->SetActive(true);
    if (Text* t = text.get()) {
        t->gameObject().SetActive(true);
        t->text = message();
    }
    StartCoroutine(LateCall());
}

Routine Watch::LateCall() {
    co_await seconds(kMessageSeconds);
    if (GameObject* b = back.get()) b->SetActive(false);
    if (Text* t = text.get()) {
        t->gameObject().SetActive(false);
        t->text = message();
    }
}

}  // namespace bm
