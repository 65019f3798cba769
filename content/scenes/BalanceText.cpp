/*
 * Shows the stored balance as money text and rewrites it when MoneyAdOffer's flag is up, lowering
 * the flag first so that one raise causes one rewrite.
 */
#include "content/scenes/BalanceText.h"

#include "platform/core/App.h"
#include "platform/store/SecureStore.h"
#include "profile/MoneyAdOffer.h"
#include "profile/Money.h"
#include "services/StoreKeys.h"

namespace bm::content {

void BalanceText::Update() {
    bool& refresh = MoneyAdOffer::checkBalance(app());
    if (!refresh) return;
    refresh = false;
    show();
}

void BalanceText::show() {
    if (Text* t = text.get()) t->text = Money::format(app().secureStore().GetFloat(keys::Balance2));
}

}  // namespace bm::content
