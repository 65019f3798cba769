/*
 * Pays weapon tools for a completed rewarded advertisement. watchAds() hands the hub a callback,
 * which leads to videoFinished(); that draws the amount, credits the counter and shows the
 * message, and LateCall() hides it later.
 */
#include "profile/ToolsAdReward.h"

#include "platform/core/App.h"
#include "platform/core/GameObject.h"
#include "platform/gui/ui/Text.h"
#include "profile/WeaponToolsCounter.h"
#include "services/ServiceHub.h"

namespace bm {

void ToolsAdReward::Awake() { adHub = app().FindObjectOfType<ServiceHub>(); }

std::string ToolsAdReward::message() const { return "You have gained " + std::to_string(extra) + " weapon tools!"; }

void ToolsAdReward::watchAds() {
    ServiceHub* hub = adHub.get();
    // The prize waits for the advertisement's completion; the hub runs it once.
    auto paid = [ref = Ref<ToolsAdReward>(this)](App&) {
        // The Ref is resolved at completion, not at the press, so a component gone by then is
        // skipped.
        if (ToolsAdReward* w = ref.get()) w->videoFinished();
    };
    // A missing hub and a refused request end alike, with the message and no payout.
    if (!hub || !hub->showRewarded(std::move(paid))) show(kNoVideoText);
}

void ToolsAdReward::videoFinished() {
    extra = app().random().RangeInt(50, 99);
    if (WeaponToolsCounter* m = toolsCounter.get()) m->changeTools(extra);
    show(message());
}

void ToolsAdReward::show(const std::string& line) {
    if (GameObject* b = back.get()) b->SetActive(true);
    if (Text* t = text.get()) {
        t->gameObject().SetActive(true);
        t->text = line;
    }
    StartCoroutine(LateCall());
}

Routine ToolsAdReward::LateCall() {
    co_await seconds(kMessageSeconds);
    if (GameObject* b = back.get()) b->SetActive(false);
    if (Text* t = text.get()) {
        t->gameObject().SetActive(false);
        // Puts the prize line back after kNoVideoText too, reading 0 if nothing was won yet.
        t->text = message();
    }
}

}  // namespace bm
