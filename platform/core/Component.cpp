/*
 * Ties a behaviour to the object that owns it: lookups, messages, routines and invokes are
 * forwarded to that GameObject or its App, while the enabled flag and the handler table are kept
 * here. GameObject::attach sets owner_, and the forwarding calls dereference it unchecked, so they
 * need an attached component. Switching the enabled flag runs lifecycle hooks only while the
 * object is active; otherwise GameObject::refreshActive acts on the stored flag at the next
 * activation.
 */
#include "platform/core/Component.h"

#include <algorithm>

#include "platform/core/App.h"
#include "platform/core/GameObject.h"

namespace bm {

// A copy takes only the settings and handlers; owner, lifecycle flags and routines start at their
// defaults, so it goes through its own attach and Awake. The handlers work on the copy because
// they receive the component as an argument.
Component::Component(const Component& other)
    : Object(other), enabled_(other.enabled_), guiDepth_(other.guiDepth_), handlers_(other.handlers_) {}

Component::~Component() = default;

Transform& Component::transform() const { return owner_->transform(); }
App& Component::app() const { return owner_->app(); }
Gui& Component::gui() const { return owner_->app().gui(); }
const std::string& Component::name() const { return owner_->name(); }
const std::string& Component::tag() const { return owner_->tag(); }
bool Component::CompareTag(std::string_view t) const { return owner_->CompareTag(t); }

bool Component::isActiveAndEnabled() const { return enabled_ && owner_ && owner_->activeInHierarchy() && !isDestroyed(); }

void Component::setEnabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    if (!owner_ || !owner_->activeInHierarchy() || isDestroyed()) return;
    App& a = app();
    if (on) {
        // Attaching skips Awake while the App suppresses lifecycle calls, so it can still be due
        // here. The flag is set first so that a setEnabled call inside Awake cannot run it twice.
        if (!awoken_) {
            awoken_ = true;
            Awake();
        }
        a.componentBecameLive(*this);
    } else if (liveEnabled_) {
        liveEnabled_ = false;
        OnDisable();
        a.routines().stopAll(*this);
    }
}

void Component::addHandler(MessageHandler h) {
    // Must read the name before the moves below take it.
    if (owner_) owner_->app().handled_.insert(h.name);
    for (auto& existing : handlers_)
        if (existing.name == h.name) {
            existing = std::move(h);
            return;
        }
    handlers_.push_back(std::move(h));
}

const MessageHandler* Component::handler(std::string_view message) const {
    for (auto& h : handlers_)
        if (h.name == message) return &h;
    return nullptr;
}

void Component::SendMessage(std::string_view message, Value arg, SendMessageOptions o) {
    owner_->SendMessage(message, std::move(arg), o);
}

void Component::SendMessageUpwards(std::string_view message, Value arg, SendMessageOptions o) {
    owner_->SendMessageUpwards(message, std::move(arg), o);
}

RoutineHandle Component::StartCoroutine(Routine routine) {
    if (!isActiveAndEnabled()) {
        app().log().error("cannot start a routine on " + name() + ": the component is inactive");
        return {};
    }
    return app().routines().start(this, std::move(routine));
}

void Component::StopCoroutine(const RoutineHandle& handle) { app().routines().stop(handle); }
void Component::StopAllCoroutines() { app().routines().stopAll(*this); }

void Component::Invoke(std::string method, double delay) { app().routines().invoke(*this, std::move(method), delay, -1); }
void Component::InvokeRepeating(std::string method, double delay, double period) {
    app().routines().invoke(*this, std::move(method), delay, period);
}
void Component::CancelInvoke() { app().routines().cancelInvokes(*this); }
void Component::CancelInvoke(std::string_view method) { app().routines().cancelInvoke(*this, method); }
bool Component::IsInvoking(std::string_view method) const { return owner_->app().routines().isInvoking(*this, method); }

}  // namespace bm
