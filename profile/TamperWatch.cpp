/*
 * Ties one handler to two alert sources, holding both subscriptions as members.
 */
#include "profile/TamperWatch.h"

#include "platform/core/App.h"
#include "platform/store/CheatDetector.h"
#include "platform/store/SecureStore.h"

namespace bm {

void TamperWatch::watch(App& app, std::function<void()> onAlert) {
    // Both lambdas need the handler, so they share one copy, including its captured state.
    auto shared = std::make_shared<std::function<void()>>(std::move(onAlert));
    alteration_ = app.secureStore().subscribeAlteration([shared](const std::string&) { (*shared)(); });
    cheating_ = app.cheatDetector().subscribe([shared](const std::string&) { (*shared)(); });
}

}  // namespace bm
