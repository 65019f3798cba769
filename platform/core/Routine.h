#pragma once
// Timed routines on C++20 coroutines.
//
//   Routine Blink() { light.enabled = false; co_await seconds(0.5f); light.enabled = true; }
//   StartCoroutine(Blink());
//
// Timing rules (decided here, once):
// - Starting a routine runs it at once, up to its first wait.
// - `co_await seconds(t)` resumes in the first frame whose game time is at least t seconds after
//   the time of the frame in which the wait began, and never in that same frame; resumption
//   happens in the routine step, after that frame's Update calls.
// - `co_await nextFrame()` resumes in the next frame's routine step.
// - `co_await endOfFrame()` resumes at the end of the current frame, after the GUI passes.
// - `co_await fixedStep()` resumes after the next fixed step's FixedUpdate calls.
// - `co_await otherRoutine()` runs the other routine as a part of this one and continues when it
//   has finished; `co_await operation` waits for an asynchronous operation (scene load, web
//   request) and resumes in the first routine step after it is done.
// - Stopping a routine, stopping all routines of its component, disabling the component or
//   deactivating its object ends it without running its remaining stages (its locals are
//   destroyed).
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <utility>

namespace bm {

class Component;
class RoutineScheduler;
struct RoutineState;

// An operation that finishes some frames later (scene load, web request). The producer calls
// finish(); routines awaiting it resume in the next routine step.
class AsyncOperation {
public:
    struct State {
        bool done = false;
        float progress = 0;
    };
    AsyncOperation() : state_(std::make_shared<State>()) {}
    bool isDone() const { return state_->done; }
    float progress() const { return state_->progress; }
    void setProgress(float p) { state_->progress = p; }
    void finish() {
        state_->progress = 1;
        state_->done = true;
    }
    const std::shared_ptr<State>& state() const { return state_; }

private:
    std::shared_ptr<State> state_;
};

class Routine {
public:
    struct promise_type {
        std::shared_ptr<RoutineState> state;   // shared by the whole chain of nested routines
        std::coroutine_handle<> continuation;  // the routine that awaits this one, if any
        std::exception_ptr error;

        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept;
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            destroy();
            handle_ = std::exchange(o.handle_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { destroy(); }

    bool valid() const { return static_cast<bool>(handle_); }
    Handle release() { return std::exchange(handle_, {}); }

    // Awaiting a routine from another runs it as a nested part of the awaiting routine.
    struct NestedAwaiter {
        Handle child;
        bool await_ready() const noexcept { return !child; }
        template <typename P>
        std::coroutine_handle<> await_suspend(std::coroutine_handle<P> parent) noexcept {
            child.promise().state = parent.promise().state;
            child.promise().continuation = parent;
            return child;
        }
        void await_resume();
    };
    NestedAwaiter operator co_await() && { return NestedAwaiter{handle_}; }

private:
    void destroy() {
        if (handle_) std::exchange(handle_, {}).destroy();
    }
    Handle handle_;
};

// What a suspended routine waits for.
enum class WaitKind : std::uint8_t { None, Seconds, NextFrame, EndOfFrame, FixedStep, Operation };

namespace detail {
// Registers the wait of the routine chain that `promise` belongs to.
void suspendRoutine(Routine::promise_type& promise, std::coroutine_handle<> leaf, WaitKind kind, double seconds,
                    std::shared_ptr<AsyncOperation::State> op);
}

struct WaitSeconds {
    double seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<Routine::promise_type> h) {
        detail::suspendRoutine(h.promise(), h, WaitKind::Seconds, seconds, nullptr);
    }
    void await_resume() const noexcept {}
};

struct WaitSimple {
    WaitKind kind;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<Routine::promise_type> h) {
        detail::suspendRoutine(h.promise(), h, kind, 0, nullptr);
    }
    void await_resume() const noexcept {}
};

struct WaitOperation {
    std::shared_ptr<AsyncOperation::State> op;
    bool await_ready() const noexcept { return !op || op->done; }
    void await_suspend(std::coroutine_handle<Routine::promise_type> h) {
        detail::suspendRoutine(h.promise(), h, WaitKind::Operation, 0, op);
    }
    void await_resume() const noexcept {}
};

inline WaitSeconds seconds(double t) { return WaitSeconds{t}; }
inline WaitSimple nextFrame() { return WaitSimple{WaitKind::NextFrame}; }
inline WaitSimple endOfFrame() { return WaitSimple{WaitKind::EndOfFrame}; }
inline WaitSimple fixedStep() { return WaitSimple{WaitKind::FixedStep}; }
inline WaitOperation operator co_await(const AsyncOperation& op) { return WaitOperation{op.state()}; }

// Identifies one started routine so that it can be stopped on its own.
class RoutineHandle {
public:
    RoutineHandle() = default;
    explicit RoutineHandle(std::weak_ptr<RoutineState> s) : state_(std::move(s)) {}
    bool running() const;
    const std::weak_ptr<RoutineState>& state() const { return state_; }

private:
    std::weak_ptr<RoutineState> state_;
};

// The state of one started routine chain, owned by the scheduler.
struct RoutineState {
    RoutineScheduler* scheduler = nullptr;
    Component* owner = nullptr;     // null for routines the App runs itself
    std::coroutine_handle<> root;   // the outermost routine (owns the nested ones)
    std::coroutine_handle<> leaf;   // the innermost suspended routine, resumed next
    WaitKind wait = WaitKind::None;
    double resumeAt = 0;            // game time, for Seconds
    std::uint64_t frameOfWait = 0;  // frame in which the wait began
    std::shared_ptr<AsyncOperation::State> op;
    bool running = false;           // inside resume()
    bool finished = false;
    bool stopped = false;
    std::uint64_t seq = 0;          // start order, for stable ordering of equal times
};

}  // namespace bm
