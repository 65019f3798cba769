#pragma once
// Keeps a flood of one kind of log line from flooding the log: per kind, the first few lines of
// each period are written, the rest only counted, and when the period ends one line says how many
// were left out ("... and 1234 more like it in the last 10 s").
#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "platform/core/Log.h"

namespace bm::server {

class LogLimiter {
public:
    explicit LogLimiter(Log* log, double periodSeconds = 10.0, int linesPerPeriod = 5)
        : log_(log), period_(periodSeconds), perPeriod_(linesPerPeriod) {}

    // Writes `text` as a warning unless `kind` has used up its lines of this period. Returns true
    // when the line was left out.
    bool warning(const std::string& kind, const std::string& text, double now) {
        if (!log_) return false;
        Kind& k = kinds_[kind];
        if (now - k.since >= period_) flush(kind, k, now);
        if (k.written < perPeriod_) {
            ++k.written;
            log_->warning(text);
            return false;
        }
        ++k.suppressed;
        return true;
    }
    // Writes the counts of periods that have ended; call now and then.
    void tick(double now) {
        if (!log_) return;
        for (auto& [name, k] : kinds_)
            if (now - k.since >= period_) flush(name, k, now);
    }

private:
    struct Kind {
        double since = -1e18;
        int written = 0;
        std::uint64_t suppressed = 0;
    };
    void flush(const std::string& name, Kind& k, double now) {
        if (k.suppressed)
            log_->warning(name + ": " + std::to_string(k.suppressed) + " more like it in the last " +
                          std::to_string(static_cast<int>(period_)) + " s");
        k.since = now;
        k.written = 0;
        k.suppressed = 0;
    }

    Log* log_;
    double period_;
    int perPeriod_;
    std::map<std::string, Kind> kinds_;
};

}  // namespace bm::server
