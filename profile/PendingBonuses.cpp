/*
 * Keeps one set of bonus flags per App and binds them to its cheat detector on the first request.
 * Callers get a reference to the kept flags, so clearing one is seen by every later caller.
 */
#include "profile/PendingBonuses.h"

#include "platform/core/App.h"
#include "platform/store/CheatDetector.h"

namespace bm {

namespace {
struct BoundBonuses {
    PendingBonuses flags;
    bool bound = false;
};
}  // namespace

PendingBonuses& pendingBonuses(App& app) {
    auto& s = app.state<BoundBonuses>();
    if (!s.bound) {
        s.bound = true;
        CheatDetector& d = app.cheatDetector();
        s.flags.tools5.bind(d);
        s.flags.exp5.bind(d);
        s.flags.exp100.bind(d);
        s.flags.tools100.bind(d);
        s.flags.exp200.bind(d);
    }
    return s.flags;
}

}  // namespace bm
