#pragma once
// The listener list of a UI element's event (a button's on-click list, a slider's value change):
// listeners run in the order they were added, once per Invoke.
#include <functional>
#include <vector>

namespace bm {

template <typename... Args>
class UiEvent {
public:
    using Listener = std::function<void(Args...)>;
    void AddListener(Listener l) { listeners_.push_back(std::move(l)); }
    void RemoveAllListeners() { listeners_.clear(); }
    std::size_t listenerCount() const { return listeners_.size(); }
    void Invoke(Args... args) const {
        // A listener may change the list (a button that rebinds itself); run the list as it was.
        auto copy = listeners_;
        for (auto& l : copy)
            if (l) l(args...);
    }

private:
    std::vector<Listener> listeners_;
};

}  // namespace bm
