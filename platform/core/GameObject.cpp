#include "platform/core/GameObject.h"

#include <algorithm>
#include <utility>

#include "platform/core/App.h"

namespace bm {

GameObject::GameObject(App& app, std::string name) : app_(&app), name_(std::move(name)), transform_(*this) {}

GameObject::~GameObject() = default;

void GameObject::setName(std::string n) {
    if (n == name_) return;
    std::string old = std::exchange(name_, std::move(n));
    if (!isDestroyed()) app_->rename(*this, old);
}

void GameObject::setTag(std::string t) {
    if (t == tag_) return;
    std::string old = std::exchange(tag_, std::move(t));
    if (!isDestroyed()) app_->retag(*this, old);
}

GameObject& GameObject::root() {
    GameObject* g = this;
    while (g->parent_) g = g->parent_;
    return *g;
}

void GameObject::SetActive(bool on) {
    if (activeSelf_ == on || isDestroyed()) return;
    activeSelf_ = on;
    refreshActive(parent_ ? parent_->activeInHierarchy_ : true);
}

// Recomputes the effective active state of this subtree and runs the hooks of every component
// whose effective state changed: Awake on first activation, then OnEnable; OnDisable on
// deactivation, which also ends the component's routines and invokes.
void GameObject::refreshActive(bool parentActive) {
    bool now = parentActive && activeSelf_;
    if (now != activeInHierarchy_) {
        activeInHierarchy_ = now;
        // Index loops: a hook may add components.
        for (std::size_t i = 0; i < components_.size(); ++i) {
            auto c = components_[i];
            if (c->isDestroyed()) continue;
            if (now) {
                if (!c->awoken_) {
                    c->awoken_ = true;
                    c->Awake();
                }
                if (c->enabled_ && !c->liveEnabled_ && activeInHierarchy_) app_->componentBecameLive(*c);
            } else if (c->liveEnabled_) {
                c->liveEnabled_ = false;
                c->OnDisable();
                app_->routines().stopAll(*c);
                app_->routines().cancelInvokes(*c);
            }
        }
    }
    auto kids = children_;
    for (auto& child : kids)
        if (child->parent_ == this) child->refreshActive(activeInHierarchy_);
}

void GameObject::attach(std::shared_ptr<Component> c, Cloner cloner) {
    c->owner_ = this;
    Component& ref = *c;
    components_.push_back(std::move(c));
    cloners_.push_back(cloner);
    app_->registerComponent(ref);
    if (activeInHierarchy_ && !app_->suppressLifecycle_) {
        ref.awoken_ = true;
        ref.Awake();
        if (ref.enabled_ && !ref.isDestroyed() && activeInHierarchy_ && !ref.liveEnabled_) app_->componentBecameLive(ref);
    }
}

int GameObject::deliver(std::string_view message, std::span<const Value> args) {
    int called = 0;
    // Most objects have no handler of a message, and nothing runs on them.
    if (!app_->mayHandle(message) || std::none_of(components_.begin(), components_.end(), [&](auto& c) { return c->handler(message); })) return 0;
    // Copy: a handler may add or remove components of this object.
    auto comps = components_;
    for (auto& c : comps) {
        if (c->isDestroyed() || !c->enabled_ || !activeInHierarchy_) continue;
        const MessageHandler* h = c->handler(message);
        if (!h) continue;
        std::string why;
        if (h->call(*c, args, why) == CallResult::Called) ++called;
        else app_->log().error("message \"" + std::string(message) + "\" to " + name_ + ": " + why);
    }
    return called;
}

static void reportMissing(App& app, std::string_view message, const std::string& name, SendMessageOptions o, int called) {
    if (called == 0 && o == SendMessageOptions::RequireReceiver)
        app.log().error("SendMessage " + std::string(message) + " has no receiver on " + name + "!");
}

int GameObject::SendMessage(std::string_view message, Value arg, SendMessageOptions o) {
    int called = isNone(arg) ? deliver(message, {}) : deliver(message, std::span<const Value>(&arg, 1));
    reportMissing(*app_, message, name_, o, called);
    return called;
}

int GameObject::SendMessageArgs(std::string_view message, std::span<const Value> args, SendMessageOptions o) {
    int called = deliver(message, args);
    reportMissing(*app_, message, name_, o, called);
    return called;
}

int GameObject::SendMessageUpwards(std::string_view message, Value arg, SendMessageOptions o) {
    int called = 0;
    std::span<const Value> args = isNone(arg) ? std::span<const Value>{} : std::span<const Value>(&arg, 1);
    for (GameObject* g = this; g; g = g->parent_) called += g->deliver(message, args);
    reportMissing(*app_, message, name_, o, called);
    return called;
}

int GameObject::BroadcastMessage(std::string_view message, Value arg, SendMessageOptions o) {
    int called = 0;
    if (!app_->mayHandle(message)) {
        reportMissing(*app_, message, name_, o, called);
        return called;
    }
    std::span<const Value> args = isNone(arg) ? std::span<const Value>{} : std::span<const Value>(&arg, 1);
    visitMutable([&](GameObject& g) {
        if (!g.activeInHierarchy()) return false;
        called += g.deliver(message, args);
        return true;
    });
    reportMissing(*app_, message, name_, o, called);
    return called;
}

void GameObject::visit(const std::function<bool(const GameObject&)>& fn) const {
    if (isDestroyed()) return;
    if (!fn(*this)) return;
    for (auto& child : children_) child->visit(fn);
}

void GameObject::visitMutable(const std::function<bool(GameObject&)>& fn) {
    if (isDestroyed()) return;
    if (!fn(*this) || children_.empty()) return;
    // The children as they are now, since the callback may add, remove or move objects. The
    // copies of a walk (and of any walk a callback starts) sit on one stack per thread, each
    // level above the one that called it, so a walk does not allocate once the stack has grown.
    thread_local std::vector<std::shared_ptr<GameObject>> stack;
    const std::size_t begin = stack.size();
    struct Pop {
        std::size_t to;
        ~Pop() { stack.resize(to); }
    } pop{begin};
    stack.insert(stack.end(), children_.begin(), children_.end());
    const std::size_t end = stack.size();
    for (std::size_t i = begin; i < end; ++i) stack[i]->visitMutable(fn);
}

}  // namespace bm
