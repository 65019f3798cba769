/*
 * GetMoney opens the offer panel, CancelAd closes it, and ShowRewardedAd hands the hub a callback
 * that pays when the advertisement is completed. With the screen still there the callback goes
 * through videofinished, which also shows the won text; otherwise the static payout runs alone.
 * Either way the money is credited and the per-App refresh flag is raised.
 */
#include "profile/IAP_Rewarded.h"

#include "platform/core/App.h"
#include "platform/core/GameObject.h"
#include "platform/store/SecureStore.h"
#include "profile/Money.h"
#include "services/StoreKeys.h"
#include "services/ReklamTamEkran.h"

namespace bm {

bool& IAP_Rewarded::checkBalance(App& app) { return app.state<Statics>().checkBalance; }

void IAP_Rewarded::payout(App& app) {
    SecureStore& s = app.secureStore();
    Money::credit(s, kPayout);
    checkBalance(app) = true;
}

void IAP_Rewarded::hideEveryplay() {
    if (GameObject* g = app().Find(kEveryplayName)) {
        everyplayobje = g;
        g->SetActive(false);
    }
}

void IAP_Rewarded::Awake() {
    reklamcagir3 = app().FindObjectOfType<ReklamTamEkran>();
    hideEveryplay();
}

void IAP_Rewarded::Start() {
    App& a = app();
    watch_.watch(a, [ref = Ref<IAP_Rewarded>(this)] {
        if (ref) ref->OnCheatingDetected();
    });
    // Clears a flag left by an earlier screen, because the flag belongs to the App and outlives
    // this component.
    checkBalance(a) = false;
    if (GameObject* p = AdPanel.get()) p->SetActive(false);
    hideEveryplay();
    if (Text* t = message.get()) t->gameObject().SetActive(false);
}

void IAP_Rewarded::say(const std::string& text) {
    Text* t = message.get();
    if (!t) return;
    t->text = text;
    t->gameObject().SetActive(true);
    // Each message gets its own number, so an older timer cannot hide a newer text: if message 2
    // appears while message 1 is waiting, the first timer finds 1 != 2 and leaves the text up.
    StartCoroutine(hideMessage(++messages_));
}

Routine IAP_Rewarded::hideMessage(std::uint64_t shown) {
    co_await seconds(kMessageSeconds);
    if (Text* t = message.get(); t && shown == messages_) t->gameObject().SetActive(false);
}

void IAP_Rewarded::GetMoney() {
    if (playSound) playSound("Info");
    if (GameObject* p = AdPanel.get()) p->SetActive(true);
}

void IAP_Rewarded::CancelAd() {
    if (GameObject* p = AdPanel.get()) p->SetActive(false);
}

void IAP_Rewarded::ShowRewardedAd() {
    if (GameObject* p = AdPanel.get()) p->SetActive(false);
    ReklamTamEkran* hub = reklamcagir3.get();
    // The hub outlives this screen, so the payout holds only a weak handle to it.
    auto paid = [ref = Ref<IAP_Rewarded>(this)](App& app) {
        if (IAP_Rewarded* screen = ref.get()) screen->videofinished();
        else payout(app);
    };
    // The notice appears when there is no hub or it turns the request down; the panel is already
    // closed by then.
    if (!hub || !hub->RewardedReklam(std::move(paid))) say(kNoVideoText);
}

void IAP_Rewarded::videofinished() {
    payout(app());
    if (GameObject* p = AdPanel.get()) p->SetActive(false);
    say(kWonText);
}

void IAP_Rewarded::Exitbuttonum() { app().LoadScene(kMenuScene); }

void IAP_Rewarded::OnSceneLoaded() { hideEveryplay(); }

}  // namespace bm
