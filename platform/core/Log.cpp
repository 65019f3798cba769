/*
 * Keeps the latest lines in a ring of limited size and passes each new one to stderr and a sink
 * when these are set. One mutex guards the ring, echo settings and sink, so readers see a
 * consistent state while other threads write.
 */
#include "platform/core/Log.h"

#include <cstdio>

namespace bm {

const char* logLevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Debug: return "debug";
        case LogLevel::Info: return "info";
        case LogLevel::Warning: return "warning";
        case LogLevel::Error: return "error";
    }
    return "?";
}

// Zero becomes 1, since write would otherwise index an empty vector and take a remainder by zero.
Log::Log(std::size_t capacity) : capacity_(capacity == 0 ? 1 : capacity) {}

void Log::write(LogLevel level, std::string text) {
    std::lock_guard lock(mutex_);
    if (echo_ && level >= echoLevel_) std::fprintf(stderr, "[%s] %s\n", logLevelName(level), text.c_str());
    LogLine line{level, std::move(text)};
    // Runs before the line is moved into the ring. The mutex is not recursive, so a sink must not
    // call back into this log.
    if (sink_) sink_(line);
    if (lines_.size() < capacity_) {
        lines_.push_back(std::move(line));
    } else {
        // With capacity 3 holding A B C, D replaces A and head_ becomes 1, so lines() returns B C
        // D.
        lines_[head_] = std::move(line);
        head_ = (head_ + 1) % capacity_;
    }
}

std::vector<LogLine> Log::lines() const {
    std::lock_guard lock(mutex_);
    std::vector<LogLine> out;
    out.reserve(lines_.size());
    for (std::size_t i = 0; i < lines_.size(); ++i) out.push_back(lines_[(head_ + i) % lines_.size()]);
    return out;
}

bool Log::contains(std::string_view text) const {
    std::lock_guard lock(mutex_);
    for (const auto& l : lines_)
        if (l.text.find(text) != std::string::npos) return true;
    return false;
}

bool Log::contains(LogLevel level, std::string_view text) const {
    std::lock_guard lock(mutex_);
    for (const auto& l : lines_)
        if (l.level == level && l.text.find(text) != std::string::npos) return true;
    return false;
}

std::size_t Log::count(std::string_view text) const {
    std::lock_guard lock(mutex_);
    std::size_t n = 0;
    for (const auto& l : lines_) n += (l.text == text);
    return n;
}

std::size_t Log::size() const {
    std::lock_guard lock(mutex_);
    return lines_.size();
}

void Log::clear() {
    std::lock_guard lock(mutex_);
    lines_.clear();
    // Refilling by push_back keeps oldest-first order only with head_ at 0.
    head_ = 0;
}

void Log::setEchoLevel(LogLevel level) {
    std::lock_guard lock(mutex_);
    echoLevel_ = level;
    echo_ = true;
}

void Log::setEcho(bool on) {
    std::lock_guard lock(mutex_);
    echo_ = on;
}

void Log::setSink(std::function<void(const LogLine&)> sink) {
    std::lock_guard lock(mutex_);
    sink_ = std::move(sink);
}

}  // namespace bm
