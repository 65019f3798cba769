#pragma once
// The App's cheating detector: tamper-resistant in-memory values report to it when their memory
// was edited, and the components that keep profile values subscribe to it. Once something was
// reported, detected() stays true for the rest of the App's run. Main thread only.
#include <string>

#include "platform/core/Signal.h"

namespace bm {

class Log;

class CheatDetector {
public:
    using Handler = std::function<void(const std::string& what)>;

    // `log` (optional) receives one warning per report.
    explicit CheatDetector(Log* log = nullptr) : log_(log) {}
    CheatDetector(const CheatDetector&) = delete;
    CheatDetector& operator=(const CheatDetector&) = delete;

    [[nodiscard]] Subscription subscribe(Handler handler) { return onCheat_.subscribe(std::move(handler)); }
    void report(const char* what);
    bool detected() const { return detected_; }

private:
    Signal<const std::string&> onCheat_;
    Log* log_;
    bool detected_ = false;
};

}  // namespace bm
