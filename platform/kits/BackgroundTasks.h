#pragma once
// Worker threads of the kits (the analytics dependency check, the account sign-in). Each task runs
// on its own thread; the owner joins them all before the kits go away, so a task never outlives
// the kits and the log it touches. An exception thrown by a task is written to the log.
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace bm {

class Log;

class BackgroundTasks {
public:
    explicit BackgroundTasks(Log& log) : log_(log) {}
    ~BackgroundTasks() { waitAll(); }
    BackgroundTasks(const BackgroundTasks&) = delete;
    BackgroundTasks& operator=(const BackgroundTasks&) = delete;

    void run(std::function<void()> task);
    // Blocks until every task started so far (and any they started) has finished.
    void waitAll();

private:
    Log& log_;
    std::mutex mutex_;
    std::vector<std::thread> threads_;
};

}  // namespace bm
