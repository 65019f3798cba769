#pragma once
// Work that a worker thread hands back to the App's main thread. Any thread may post; the Kits
// system drains the queue on the main thread in frame step 1, in posting order.
#include <functional>
#include <mutex>
#include <vector>

namespace bm {

class MainThreadQueue {
public:
    void post(std::function<void()> work);
    // Runs everything posted before the call; work posted while draining waits for the next drain.
    void drain();
    bool empty() const;

private:
    mutable std::mutex mutex_;
    std::vector<std::function<void()>> pending_;
};

}  // namespace bm
