/*
 * Runs the rewarded advertisement button: the press only passes a callback to the hub, and the
 * payout happens when that callback runs. Both the payout and a refusal go through show(), which
 * starts the timed hiding.
 */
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
    ReklamTamEkran* hub = reklamcagir2.get();
    // The prize waits for the advertisement's completion; the hub runs it once.
    auto paid = [ref = Ref<Watch>(this)](App&) {
        if (Watch* w = ref.get()) w->videoFinished();
    };
    if (!hub || !hub->RewardedReklam(std::move(paid))) show(kNoVideoText);
}

void Watch::videoFinished() {
    // extra is set first because both changeMoney() and message() use it.
    extra = app().random().RangeInt(50, 99);
    // Without a manager nothing is credited, yet the message still appears.
    if (Manager* m = mng.get()) m->changeMoney(extra);
    show(message());
}

void Watch::show(const std::string& line) {
    if (GameObject* b = back.get()) b->SetActive(true);
    if (Text* t = text.get()) {
        t->gameObject().SetActive(true);
        t->text = line;
    }
    StartCoroutine(LateCall());
}

Routine Watch::LateCall() {
    co_await seconds(kMessageSeconds);
    // The references are resolved after the wait, since either object may have gone during those
    // 10 seconds.
    if (GameObject* b = back.get()) b->SetActive(false);
    if (Text* t = text.get()) {
        t->gameObject().SetActive(false);
        t->text = message();
    }
}

}  // namespace bm
