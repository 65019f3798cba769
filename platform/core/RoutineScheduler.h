#pragma once
// Runs the App's routines and invokes. Owned by the App; main thread only.
#include <cstdint>
#include <memory>
#include <queue>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Ref.h"
#include "platform/core/Routine.h"

namespace bm {

class Component;
class Log;

class RoutineScheduler {
public:
    explicit RoutineScheduler(Log& log) : log_(log) {}
    ~RoutineScheduler();
    RoutineScheduler(const RoutineScheduler&) = delete;

    // The clock the scheduler waits against; the App updates it at the start of every frame.
    void setClock(double gameTime, std::uint64_t frame) {
        now_ = gameTime;
        frame_ = frame;
    }
    double now() const { return now_; }
    std::uint64_t frame() const { return frame_; }

    RoutineHandle start(Component* owner, Routine routine);
    void stop(const RoutineHandle& handle);
    void stopAll(Component& owner);
    void stopEverything();

    void invoke(Component& owner, std::string method, double delay, double period);
    void cancelInvokes(const Component& owner);
    void cancelInvoke(const Component& owner, std::string_view method);
    bool isInvoking(const Component& owner, std::string_view method) const;

    // Frame steps: timed and next-frame waits, async operations and invokes that are due.
    void runDue();
    void runFixedStep();
    void runEndOfFrame();

    std::size_t waitingCount() const { return live_; }

    // Called from the awaiters.
    void suspend(const std::shared_ptr<RoutineState>& state, std::coroutine_handle<> leaf, WaitKind kind, double secs,
                 std::shared_ptr<AsyncOperation::State> op);

private:
    void resume(const std::shared_ptr<RoutineState>& state);
    void finish(const std::shared_ptr<RoutineState>& state);
    void resumeList(std::vector<std::shared_ptr<RoutineState>>& list, bool requireEarlierFrame);

    struct Timed {
        double at;
        std::uint64_t seq;
        std::shared_ptr<RoutineState> state;
        bool operator>(const Timed& o) const { return at != o.at ? at > o.at : seq > o.seq; }
    };
    struct InvokeEntry {
        Ref<Component> owner;
        const Component* ownerKey;
        std::string method;
        double at;
        double period;  // < 0: once
        std::uint64_t frameOfRequest;
        bool cancelled = false;
    };

    Log& log_;
    double now_ = 0;
    std::uint64_t frame_ = 0;
    std::uint64_t seq_ = 0;
    std::size_t live_ = 0;
    std::priority_queue<Timed, std::vector<Timed>, std::greater<>> timed_;
    std::vector<std::shared_ptr<RoutineState>> nextFrame_, endOfFrame_, fixed_, operations_;
    std::vector<InvokeEntry> invokes_;
};

}  // namespace bm
