#pragma once
// The App's outside calls: one worker thread runs every HTTP transfer of the App concurrently
// (libcurl's multi interface), and finished transfers, like the exits of launched desktop helpers,
// reach the main thread at frame step 1 through a queue.
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/core/AppSystem.h"
#include "platform/web/MainThreadQueue.h"
#include "platform/web/WebRequest.h"

namespace bm {

class WebSystem : public AppSystem {
public:
    WebSystem();
    ~WebSystem() override;
    // The App's web system, installed on first use.
    static WebSystem& of(App& app);

    void beginFrame(App& app) override;
    void submit(std::shared_ptr<WebRequest::State> state, WebRequestOptions options);
    const std::shared_ptr<MainThreadQueue>& mainQueue() const { return queue_; }

private:
    struct Job {
        std::shared_ptr<WebRequest::State> state;
        WebRequestOptions options;
    };
    void run();

    std::shared_ptr<MainThreadQueue> queue_ = std::make_shared<MainThreadQueue>();
    std::mutex mutex_;
    std::vector<Job> incoming_;
    std::atomic<bool> stop_{false};
    void* multi_ = nullptr;
    std::thread worker_;
};

}  // namespace bm
