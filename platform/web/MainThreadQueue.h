#pragma once
// Work handed from other threads to the App's main thread: worker threads post, the web system
// runs what was posted at frame step 1. Shared by pointer, so a thread that outlives its App
// posts into a queue nobody drains instead of into freed memory.
#include <functional>
#include <mutex>
#include <vector>

namespace bm {

class MainThreadQueue {
public:
    void post(std::function<void()> fn) {
        std::lock_guard lock(mutex_);
        items_.push_back(std::move(fn));
    }
    // Runs everything posted so far, in order, on the calling (main) thread.
    void drain() {
        std::vector<std::function<void()>> run;
        {
            std::lock_guard lock(mutex_);
            run.swap(items_);
        }
        for (auto& f : run) f();
    }

private:
    std::mutex mutex_;
    std::vector<std::function<void()>> items_;
};

}  // namespace bm
