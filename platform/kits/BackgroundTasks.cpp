/*
 * Runs each task on its own thread, kept in a mutex-guarded list until waitAll joins it.
 */
#include "platform/kits/BackgroundTasks.h"

#include <exception>

#include "platform/core/Log.h"

namespace bm {

void BackgroundTasks::run(std::function<void()> task) {
    std::lock_guard lock(mutex_);
    threads_.emplace_back([this, task = std::move(task)] {
        try {
            task();
        } catch (const std::exception& e) {
            log_.error(std::string("background task failed: ") + e.what());
        } catch (...) {
            log_.error("background task failed");
        }
    });
}

void BackgroundTasks::waitAll() {
    for (;;) {
        std::vector<std::thread> batch;
        {
            std::lock_guard lock(mutex_);
            // Joining happens outside the lock so that a running task can still call run; the loop
            // then picks up the threads added meanwhile.
            batch.swap(threads_);
        }
        if (batch.empty()) return;
        for (auto& t : batch)
            if (t.joinable()) t.join();
    }
}

}  // namespace bm
