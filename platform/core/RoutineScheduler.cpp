/*
 * Drives routines and delayed method calls against the clock given to setClock. A started routine
 * runs at once; each wait it reaches goes through suspendRoutine to suspend(), which files the
 * chain's shared state by kind of wait. The run methods take due states out and pass them to
 * resume(), which continues the innermost routine and calls finish() once the chain has ended or
 * been stopped. A stopped state may stay filed until a later pass skips it. The clock must advance
 * before runDue, which holds back waits begun in the current frame.
 */
#include "platform/core/RoutineScheduler.h"

#include <algorithm>
#include <exception>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"

namespace bm {

namespace {
// Sums of frame times drift by a few ulps; a wait that is due "exactly now" must not slip a frame.
constexpr double kTimeEpsilon = 1e-6;
}

namespace detail {
// A nested routine's promise carries the state of its whole chain, so a wait at any depth suspends
// the chain as one, with leaf marking where to continue.
void suspendRoutine(Routine::promise_type& promise, std::coroutine_handle<> leaf, WaitKind kind, double secs,
                    std::shared_ptr<AsyncOperation::State> op) {
    auto& state = promise.state;
    if (!state || !state->scheduler) std::terminate();  // routines only run inside a scheduler
    state->scheduler->suspend(state, leaf, kind, secs, std::move(op));
}
}  // namespace detail

std::coroutine_handle<> Routine::promise_type::FinalAwaiter::await_suspend(std::coroutine_handle<promise_type> h) noexcept {
    auto& p = h.promise();
    // Hands control straight back to the awaiting routine within the same resume() call. Only the
    // outermost routine has no continuation, so only its end finishes the chain.
    if (p.continuation) return p.continuation;
    if (p.state) p.state->finished = true;
    return std::noop_coroutine();
}

// Rethrows the nested routine's exception inside the awaiting one, which may catch it; otherwise
// it climbs to the root, where finish() logs it.
void Routine::NestedAwaiter::await_resume() {
    if (child && child.promise().error) std::rethrow_exception(child.promise().error);
}

bool RoutineHandle::running() const {
    auto s = state_.lock();
    return s && !s->finished && !s->stopped;
}

// The state holds only raw coroutine handles, so waiting routines must be destroyed explicitly or
// their frames would leak.
RoutineScheduler::~RoutineScheduler() { stopEverything(); }

RoutineHandle RoutineScheduler::start(Component* owner, Routine routine) {
    if (!routine.valid()) return {};
    auto state = std::make_shared<RoutineState>();
    state->scheduler = this;
    state->owner = owner;
    auto h = routine.release();
    h.promise().state = state;
    state->root = h;
    state->leaf = h;
    state->seq = ++seq_;
    ++live_;
    // Listed before the first run so that stopAll() called from inside the routine already finds
    // it.
    if (owner) owner->routines_.push_back(state);
    RoutineHandle handle{state};
    resume(state);
    return handle;
}

void RoutineScheduler::suspend(const std::shared_ptr<RoutineState>& state, std::coroutine_handle<> leaf, WaitKind kind,
                               double secs, std::shared_ptr<AsyncOperation::State> op) {
    state->leaf = leaf;
    state->wait = kind;
    state->frameOfWait = frame_;
    state->op = std::move(op);
    // A fresh number for every wait ties a queue entry to that one wait: runDue drops an entry
    // whose number no longer matches the state's.
    std::uint64_t waitSeq = ++seq_;
    state->seq = waitSeq;
    switch (kind) {
        case WaitKind::Seconds:
            state->resumeAt = now_ + std::max(0.0, secs);
            timed_.push(Timed{state->resumeAt, waitSeq, state});
            break;
        case WaitKind::NextFrame: nextFrame_.push_back(state); break;
        case WaitKind::EndOfFrame: endOfFrame_.push_back(state); break;
        case WaitKind::FixedStep: fixed_.push_back(state); break;
        case WaitKind::Operation: operations_.push_back(state); break;
        case WaitKind::None: break;
    }
}

void RoutineScheduler::resume(const std::shared_ptr<RoutineState>& state) {
    if (state->finished || state->stopped) return;
    state->wait = WaitKind::None;
    state->op.reset();
    state->running = true;
    state->leaf.resume();
    state->running = false;
    // A routine that stopped itself is destroyed only here, after it has suspended, because a
    // coroutine must not be destroyed while it executes.
    if (state->finished || state->stopped) finish(state);
}

void RoutineScheduler::finish(const std::shared_ptr<RoutineState>& state) {
    if (!state->root) return;
    // Emptying root first turns any repeated finish() into a no-op, so live_ drops once and the
    // frame is destroyed once.
    auto root = std::exchange(state->root, {});
    auto typed = std::coroutine_handle<Routine::promise_type>::from_address(root.address());
    if (state->finished && typed.promise().error) {
        try {
            std::rethrow_exception(typed.promise().error);
        } catch (const std::exception& e) {
            log_.error(std::string("routine ended by an exception: ") + e.what());
        } catch (...) {
            log_.error("routine ended by an unknown exception");
        }
    }
    state->finished = true;
    state->wait = WaitKind::None;
    if (state->owner) std::erase(state->owner->routines_, state);
    state->owner = nullptr;
    --live_;
    root.destroy();  // destroys nested routines awaited by this one, and every local
}

void RoutineScheduler::stop(const RoutineHandle& handle) {
    auto state = handle.state().lock();
    if (!state || state->finished || state->stopped) return;
    state->stopped = true;
    if (!state->running) finish(state);
}

void RoutineScheduler::stopAll(Component& owner) {
    // Iterates over a copy because finish() erases each stopped routine from owner.routines_.
    auto list = owner.routines_;
    for (auto& s : list) stop(RoutineHandle{s});
}

void RoutineScheduler::stopEverything() {
    auto drain = [&](std::vector<std::shared_ptr<RoutineState>>& v) {
        auto copy = std::move(v);
        v.clear();
        for (auto& s : copy) stop(RoutineHandle{s});
    };
    drain(nextFrame_);
    drain(endOfFrame_);
    drain(fixed_);
    drain(operations_);
    while (!timed_.empty()) {
        auto s = timed_.top().state;
        timed_.pop();
        stop(RoutineHandle{s});
    }
    invokes_.clear();
}

void RoutineScheduler::resumeList(std::vector<std::shared_ptr<RoutineState>>& list, bool requireEarlierFrame) {
    if (list.empty()) return;
    // Taken out first, so that waits begun by the resumed routines land in the emptied list
    // instead of the one being walked.
    auto current = std::move(list);
    list.clear();
    for (auto& s : current) {
        if (s->finished || s->stopped) continue;
        if (requireEarlierFrame && s->frameOfWait >= frame_) {
            list.push_back(s);  // began waiting in this frame: resumes in the next one
            continue;
        }
        resume(s);
    }
}

void RoutineScheduler::runDue() {
    // Asynchronous operations that have finished.
    if (!operations_.empty()) {
        auto current = std::move(operations_);
        operations_.clear();
        for (auto& s : current) {
            if (s->finished || s->stopped) continue;
            // An operation that is done in the very frame the wait began still resumes a frame
            // later; unfinished ones are filed again.
            if (s->wait == WaitKind::Operation && s->op && s->op->done && s->frameOfWait < frame_) resume(s);
            else operations_.push_back(s);
        }
    }
    resumeList(nextFrame_, true);
    while (!timed_.empty()) {
        const Timed& top = timed_.top();
        if (top.state->finished || top.state->stopped || top.state->seq != top.seq || top.state->wait != WaitKind::Seconds) {
            timed_.pop();  // stale: stopped, or waiting on something newer
            continue;
        }
        // The queue is ordered by time, so the first entry not yet due ends the pass. A 0.5 s wait
        // begun at 2.0 is due at 2.5 and resumes even if the clock reads 2.4999995.
        if (top.at > now_ + kTimeEpsilon || top.state->frameOfWait >= frame_) break;
        // Copied before the pop, which invalidates top.
        auto s = top.state;
        timed_.pop();
        resume(s);
    }
    // Invokes; the list may grow while handlers run.
    for (std::size_t i = 0; i < invokes_.size(); ++i) {
        if (invokes_[i].cancelled) continue;
        if (invokes_[i].at > now_ + kTimeEpsilon || invokes_[i].frameOfRequest >= frame_) continue;
        Component* owner = invokes_[i].owner.get();
        if (!owner) {
            invokes_[i].cancelled = true;
            continue;
        }
        // Copied because the handler may call invoke() and reallocate the list under the entry.
        std::string method = invokes_[i].method;
        // Updated before the call, so a cancel made by the handler sticks. Counting from the due
        // time avoids drift: due at 1.0 with period 0.5, run at 1.02, next due at 1.5. After a
        // long frame it catches up one call per pass, and period 0 means once per frame.
        if (invokes_[i].period >= 0) invokes_[i].at += std::max(invokes_[i].period, 1e-6);
        else invokes_[i].cancelled = true;
        if (const MessageHandler* h = owner->handler(method)) {
            std::string why;
            if (h->call(*owner, {}, why) == CallResult::BadArguments)
                log_.error("Invoke \"" + method + "\" on " + owner->name() + ": " + why);
        } else {
            log_.error("Invoke: no method \"" + method + "\" on " + owner->name());
            if (i < invokes_.size()) invokes_[i].cancelled = true;
        }
    }
    // Cancelling only sets a flag, and entries are erased here, so the indices of the loop above
    // stay valid.
    std::erase_if(invokes_, [](const InvokeEntry& e) { return e.cancelled; });
}

void RoutineScheduler::runFixedStep() {
    if (fixed_.empty()) return;
    auto current = std::move(fixed_);
    fixed_.clear();
    // There is no frame check: a routine that waits again resumes after the next fixed step, even
    // within the same frame.
    for (auto& s : current)
        if (!s->finished && !s->stopped) resume(s);
}

void RoutineScheduler::runEndOfFrame() {
    // Routines that wait for the end of the frame again during this pass resume at the next one.
    if (endOfFrame_.empty()) return;
    auto current = std::move(endOfFrame_);
    endOfFrame_.clear();
    for (auto& s : current)
        if (!s->finished && !s->stopped) resume(s);
}

void RoutineScheduler::invoke(Component& owner, std::string method, double delay, double period) {
    // A zero or negative delay still waits for a later frame, because runDue skips entries
    // requested in the current one.
    invokes_.push_back(InvokeEntry{Ref<Component>(&owner), &owner, std::move(method), now_ + std::max(0.0, delay), period, frame_});
}

void RoutineScheduler::cancelInvokes(const Component& owner) {
    for (auto& e : invokes_)
        if (e.ownerKey == &owner) e.cancelled = true;
}

void RoutineScheduler::cancelInvoke(const Component& owner, std::string_view method) {
    for (auto& e : invokes_)
        if (e.ownerKey == &owner && e.method == method) e.cancelled = true;
}

bool RoutineScheduler::isInvoking(const Component& owner, std::string_view method) const {
    for (auto& e : invokes_)
        if (!e.cancelled && e.ownerKey == &owner && e.method == method) return true;
    return false;
}

}  // namespace bm
