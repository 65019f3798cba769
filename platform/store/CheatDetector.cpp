/*
 * Sets the detected flag first, so handlers reached through emit already see detected() return
 * true.
 */
#include "platform/store/CheatDetector.h"

#include "platform/core/Log.h"

namespace bm {

void CheatDetector::report(const char* what) {
    std::string text = what ? what : "";
    detected_ = true;
    if (log_) log_->warning("Cheat detected: " + text);
    onCheat_.emit(text);
}

}  // namespace bm
