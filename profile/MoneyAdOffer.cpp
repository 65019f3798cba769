/*
 * Runs the offer panel that trades a rewarded advertisement for money. GetMoney opens the panel,
 * and ShowRewardedAd closes it and hands the hub a callback that pays through videoFinished, or
 * through payout alone once the screen is gone. Both ways credit the stored balance and raise the
 * App-wide refresh flag, so the payment does not depend on this component being alive.
 */
#include "profile/MoneyAdOffer.h"

#include "platform/core/App.h"
#include "platform/core/GameObject.h"
#include "platform/store/SecureStore.h"
#include "profile/Money.h"
#include "services/StoreKeys.h"
#include "services/ServiceHub.h"

namespace bm {

bool& MoneyAdOffer::checkBalance(App& app) { return app.state<Statics>().checkBalance; }

void MoneyAdOffer::payout(App& app) {
    SecureStore& s = app.secureStore();
    Money::credit(s, kPayout);
    checkBalance(app) = true;
}

void MoneyAdOffer::hideEveryplay() {
    if (GameObject* g = app().Find(kEveryplayName)) {
        everyplayObject = g;
        g->SetActive(false);
    }
}

void MoneyAdOffer::Awake() {
    adHub = app().FindObjectOfType<ServiceHub>();
    hideEveryplay();
}

void MoneyAdOffer::Start() {
    App& a = app();
    watch_.watch(a, [ref = Ref<MoneyAdOffer>(this)] {
        if (ref) ref->OnCheatingDetected();
    });
    checkBalance(a) = false;
    if (GameObject* p = AdPanel.get()) p->SetActive(false);
    hideEveryplay();
    if (Text* t = message.get()) t->gameObject().SetActive(false);
}

// Without a label nothing is shown and no timer starts. Each message takes a new number, which its
// own hide timer carries.
void MoneyAdOffer::say(const std::string& text) {
    Text* t = message.get();
    if (!t) return;
    t->text = text;
    t->gameObject().SetActive(true);
    StartCoroutine(hideMessage(++messages_));
}

Routine MoneyAdOffer::hideMessage(std::uint64_t shown) {
    co_await seconds(kMessageSeconds);
    // Only the latest message's timer may hide the label. With messages at 0 s and 3 s, the first
    // timer wakes at 4 s holding 1 while messages_ is 2 and does nothing; the second hides the
    // label at 7 s.
    if (Text* t = message.get(); t && shown == messages_) t->gameObject().SetActive(false);
}

void MoneyAdOffer::GetMoney() {
    if (playSound) playSound("Info");
    if (GameObject* p = AdPanel.get()) p->SetActive(true);
}

void MoneyAdOffer::CancelAd() {
    if (GameObject* p = AdPanel.get()) p->SetActive(false);
}

void MoneyAdOffer::ShowRewardedAd() {
    if (GameObject* p = AdPanel.get()) p->SetActive(false);
    ServiceHub* hub = adHub.get();
    // The hub outlives this screen, so the payout holds only a weak handle to it.
    auto paid = [ref = Ref<MoneyAdOffer>(this)](App& app) {
        if (MoneyAdOffer* screen = ref.get()) screen->videoFinished();
        else payout(app);
    };
    // The null test comes first, so a missing hub gives the same message as a refused
    // advertisement.
    if (!hub || !hub->showRewarded(std::move(paid))) say(kNoVideoText);
}

void MoneyAdOffer::videoFinished() {
    payout(app());
    if (GameObject* p = AdPanel.get()) p->SetActive(false);
    say(kWonText);
}

void MoneyAdOffer::exitButton() { app().LoadScene(kMenuScene); }

void MoneyAdOffer::OnSceneLoaded() { hideEveryplay(); }

}  // namespace bm
