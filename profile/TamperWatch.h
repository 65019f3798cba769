#pragma once
// The two alerts every profile component listens to: the tamper-resistant store's alteration
// alert and the cheat detector. Either one runs the handler (which sets the component's `cheat`).
// A copy of a component starts with no subscriptions; its own start subscribes anew.
#include <functional>

#include "platform/core/Signal.h"

namespace bm {

class App;

class TamperWatch {
public:
    TamperWatch() = default;
    TamperWatch(const TamperWatch&) {}
    TamperWatch& operator=(const TamperWatch&) { return *this; }

    // Subscribes to both alerts of the App (replacing earlier subscriptions).
    void watch(App& app, std::function<void()> onAlert);
    bool watching() const { return static_cast<bool>(alteration_); }

private:
    Subscription alteration_;
    Subscription cheating_;
};

}  // namespace bm
