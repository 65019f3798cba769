/*
 * Runs file creation, block appends and closes as jobs on one writer thread, in the order they
 * were queued. open, append and close only add a job under mutex_ and wake run, which takes one
 * job at a time and performs it with the lock released, so callers do not wait for the disk.
 * queued_ holds the bytes of waiting jobs and of the one being written. files_ belongs to the
 * writer thread until the destructor has joined it.
 */
#include "demo/DemoWriter.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "demo/DemoFile.h"

namespace bm::demo {

DemoWriter::DemoWriter(std::size_t queueBytes, server::ServerMetrics* metrics, Log* log)
    : limit_(queueBytes), metrics_(metrics), log_(log) {
    if (metrics_) metrics_->recording.store(true);
    thread_ = std::thread([this] { run(); });
}

DemoWriter::~DemoWriter() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    // Stopping overrides hold, so run still writes a held queue. After the join no other thread
    // uses files_, and descriptors that never got a close job are closed here.
    wake_.notify_all();
    thread_.join();
    for (auto& [id, f] : files_)
        if (f.first >= 0) ::close(f.first);
}

void DemoWriter::push(Job job, std::size_t counted) {
    {
        std::lock_guard lock(mutex_);
        queued_ += counted;
        queue_.push_back(std::move(job));
    }
    wake_.notify_one();
}

DemoWriter::FileId DemoWriter::open(std::filesystem::path path, std::vector<std::uint8_t> header) {
    FileId id;
    {
        std::lock_guard lock(mutex_);
        id = nextFile_++;
    }
    // Read before the move below empties the header.
    std::size_t n = header.size();
    push({JobKind::Open, id, std::move(path), std::move(header)}, n);
    return id;
}

bool DemoWriter::append(FileId file, const std::vector<std::uint8_t>& payload) {
    const std::size_t n = payload.size() + kBlockFrameBytes;
    {
        std::lock_guard lock(mutex_);
        // A block that fills the queue exactly is taken: with a limit of 100 and 60 queued, n = 40
        // passes and n = 41 is refused.
        if (queued_ + n > limit_) return false;
    }
    // Framing (and its checksum) is left to the writer thread: the caller only copies.
    push({JobKind::Append, file, {}, payload}, n);
    return true;
}

void DemoWriter::close(FileId file, const std::vector<std::uint8_t>& lastPayload) {
    push({JobKind::Close, file, {}, lastPayload}, lastPayload.size() + kBlockFrameBytes);
}

void DemoWriter::drain() {
    std::unique_lock lock(mutex_);
    // busy_ covers the job already taken off the queue but not yet written. While the writer is
    // held with jobs queued, this waits until hold(false).
    idle_.wait(lock, [&] { return queue_.empty() && !busy_; });
}

void DemoWriter::hold(bool held) {
    {
        std::lock_guard lock(mutex_);
        held_ = held;
    }
    wake_.notify_all();
}

std::size_t DemoWriter::queuedBytes() const {
    std::lock_guard lock(mutex_);
    return queued_;
}

void DemoWriter::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stopping_ || (!queue_.empty() && !held_); });
        if (queue_.empty()) {
            if (stopping_) return;
            continue;
        }
        Job job = std::move(queue_.front());
        queue_.pop_front();
        busy_ = true;
        lock.unlock();
        // Must match what push was given for this kind of job, or queued_ would drift.
        std::size_t counted = job.kind == JobKind::Open ? job.bytes.size() : job.bytes.size() + kBlockFrameBytes;
        perform(job);
        lock.lock();
        // Released only after the write, so a block in progress still counts against the limit.
        queued_ -= counted;
        busy_ = false;
        if (queue_.empty()) idle_.notify_all();
    }
}

void DemoWriter::perform(Job& job) {
    auto failed = [&](std::pair<int, std::string>& f, const std::string& what) {
        if (log_) log_->error("recording " + f.second + ": " + what + ": " + std::strerror(errno) + "; the file ends here");
        if (metrics_) metrics_->recordingErrors.fetch_add(1, std::memory_order_relaxed);
        if (f.first >= 0) ::close(f.first);
        // With -1 later blocks are skipped, while the entry stays until its close job erases it.
        f.first = -1;
    };
    auto writeAll = [&](std::pair<int, std::string>& f, const std::vector<std::uint8_t>& bytes) {
        std::size_t done = 0;
        while (done < bytes.size()) {
            ssize_t n = ::write(f.first, bytes.data() + done, bytes.size() - done);
            // A signal interrupted the write before any byte went out, so it is tried again; a
            // partial write continues from done.
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return failed(f, "cannot write");
            done += static_cast<std::size_t>(n);
        }
        if (metrics_) metrics_->recordedBytes.fetch_add(bytes.size(), std::memory_order_relaxed);
    };
    if (job.kind == JobKind::Open) {
        auto& f = files_[job.file];
        f.second = job.path.string();
        f.first = ::open(job.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (f.first < 0) return failed(f, "cannot create");
        if (metrics_) metrics_->recordedFiles.fetch_add(1, std::memory_order_relaxed);
        writeAll(f, job.bytes);
        return;
    }
    auto it = files_.find(job.file);
    if (it == files_.end()) return;
    auto& f = it->second;
    if (f.first >= 0 && !job.bytes.empty()) writeAll(f, frameBlock(job.bytes.data(), job.bytes.size()));
    if (job.kind == JobKind::Close) {
        if (f.first >= 0 && ::close(f.first) != 0) {
            // Cleared first so that failed does not close the same descriptor number again, which
            // may by then belong to another file.
            f.first = -1;
            failed(f, "cannot close");
        }
        files_.erase(it);
    }
}

}  // namespace bm::demo
