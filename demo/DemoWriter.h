#pragma once
// The thread that writes demo files, so that the room service never waits for a disk. The
// recorder (on a server thread) hands it whole blocks; the queue between them is bounded in
// bytes, and a block that would pass the bound is refused at once (the recorder marks the gap in
// its file) instead of holding up the turn or growing without end. Opening and closing a file
// are always taken: they are small, and a file must end whatever else was lost.
//
// Files are created new (never over an existing one, never through a symbolic link) and each
// write error ends that file's writing, logged once and counted; other files go on.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/Log.h"
#include "server/ServerMetrics.h"

namespace bm::demo {

class DemoWriter {
public:
    using FileId = std::uint64_t;

    // `metrics` (may be null) gets the bytes and files written and the write errors.
    DemoWriter(std::size_t queueBytes, server::ServerMetrics* metrics, Log* log);
    // Writes what is queued, then stops.
    ~DemoWriter();
    DemoWriter(const DemoWriter&) = delete;
    DemoWriter& operator=(const DemoWriter&) = delete;

    // Queues the creation of `path` with `header` as its first bytes.
    FileId open(std::filesystem::path path, std::vector<std::uint8_t> header);
    // Queues a framed block of `payload`; false (nothing queued) when the queue has no room.
    bool append(FileId file, const std::vector<std::uint8_t>& payload);
    // Queues the last block (taken whatever the queue holds) and the file's close.
    void close(FileId file, const std::vector<std::uint8_t>& lastPayload);
    // Waits until everything queued so far is written (tests, and before a process ends).
    void drain();

    // While held, nothing is written and the queue only fills: what a stalled disk does (tests).
    void hold(bool held);

    std::size_t queuedBytes() const;
    std::size_t queueLimit() const { return limit_; }

private:
    enum class JobKind { Open, Append, Close };
    struct Job {
        JobKind kind;
        FileId file;
        std::filesystem::path path;
        std::vector<std::uint8_t> bytes;
    };
    void run();
    void perform(Job& job);
    void push(Job job, std::size_t counted);

    const std::size_t limit_;
    server::ServerMetrics* metrics_;
    Log* log_;
    mutable std::mutex mutex_;
    std::condition_variable wake_, idle_;
    std::deque<Job> queue_;
    std::size_t queued_ = 0;
    bool busy_ = false, stopping_ = false, held_ = false;
    FileId nextFile_ = 1;
    // The writer thread's own: open descriptors (-1 once a write failed) and paths.
    std::map<FileId, std::pair<int, std::string>> files_;
    std::thread thread_;
};

}  // namespace bm::demo
