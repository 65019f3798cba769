#pragma once
// The App's log. Every App has one; tests read its lines back. Worker threads may write to it,
// so writes are serialised. Secrets never reach it: callers pass redacted text.
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace bm {

enum class LogLevel { Debug, Info, Warning, Error };

const char* logLevelName(LogLevel level);

struct LogLine {
    LogLevel level;
    std::string text;
};

class Log {
public:
    explicit Log(std::size_t capacity = 20000);

    void write(LogLevel level, std::string text);
    void debug(std::string text) { write(LogLevel::Debug, std::move(text)); }
    void info(std::string text) { write(LogLevel::Info, std::move(text)); }
    void warning(std::string text) { write(LogLevel::Warning, std::move(text)); }
    void error(std::string text) { write(LogLevel::Error, std::move(text)); }

    // A copy of the kept lines, oldest first; the log keeps at most `capacity` lines.
    std::vector<LogLine> lines() const;
    // True when a kept line contains `text` (at `level`, when given).
    bool contains(std::string_view text) const;
    bool contains(LogLevel level, std::string_view text) const;
    // Number of kept lines that equal `text` exactly.
    std::size_t count(std::string_view text) const;
    std::size_t size() const;
    void clear();

    // Lines are also echoed to stderr at or above this level (off by default).
    void setEchoLevel(LogLevel level);
    void setEcho(bool on);
    // An extra receiver of every line (called under the log's lock; keep it short).
    void setSink(std::function<void(const LogLine&)> sink);

private:
    mutable std::mutex mutex_;
    std::size_t capacity_;
    std::vector<LogLine> lines_;
    std::size_t head_ = 0;  // ring start once full
    bool echo_ = false;
    LogLevel echoLevel_ = LogLevel::Info;
    std::function<void(const LogLine&)> sink_;
};

}  // namespace bm
