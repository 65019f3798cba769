#pragma once
// A list of subscribers to one event. Subscribing returns a Subscription that unsubscribes when
// it is destroyed, so a component that goes away never leaves a dangling callback behind.
// Single-threaded: events are raised and subscribed to on the App's main thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace bm {

class Subscription {
public:
    Subscription() = default;
    explicit Subscription(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
    Subscription(Subscription&& o) noexcept : cancel_(std::exchange(o.cancel_, nullptr)) {}
    Subscription& operator=(Subscription&& o) noexcept {
        if (this != &o) {
            reset();
            cancel_ = std::exchange(o.cancel_, nullptr);
        }
        return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { reset(); }

    void reset() {
        if (cancel_) std::exchange(cancel_, nullptr)();
    }
    explicit operator bool() const { return static_cast<bool>(cancel_); }

private:
    std::function<void()> cancel_;
};

template <typename... Args>
class Signal {
public:
    using Handler = std::function<void(Args...)>;

    Signal() : state_(std::make_shared<State>()) {}
    Signal(const Signal&) = delete;
    Signal& operator=(const Signal&) = delete;

    [[nodiscard]] Subscription subscribe(Handler handler) {
        std::uint64_t id = ++state_->nextId;
        state_->handlers.push_back({id, std::move(handler)});
        std::weak_ptr<State> weak = state_;
        return Subscription([weak, id] {
            if (auto s = weak.lock()) {
                for (auto& h : s->handlers)
                    if (h.id == id) h.fn = nullptr;  // erased lazily, safe while emitting
                s->dirty = true;
            }
        });
    }

    // Calls every handler subscribed before the call; handlers added during it wait for the next one.
    void emit(Args... args) {
        auto keep = state_;
        std::size_t n = keep->handlers.size();
        ++keep->depth;
        for (std::size_t i = 0; i < n; ++i) {
            auto fn = keep->handlers[i].fn;  // copy: a handler may unsubscribe itself
            if (fn) fn(args...);
        }
        if (--keep->depth == 0 && keep->dirty) {
            std::erase_if(keep->handlers, [](const Entry& e) { return !e.fn; });
            keep->dirty = false;
        }
    }

    std::size_t subscriberCount() const {
        std::size_t n = 0;
        for (auto& h : state_->handlers) n += static_cast<bool>(h.fn);
        return n;
    }

private:
    struct Entry {
        std::uint64_t id;
        Handler fn;
    };
    struct State {
        std::vector<Entry> handlers;
        std::uint64_t nextId = 0;
        int depth = 0;
        bool dirty = false;
    };
    std::shared_ptr<State> state_;
};

}  // namespace bm
