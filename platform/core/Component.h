#pragma once
// A behaviour attached to a GameObject. The engine calls the lifecycle hooks in the frame order
// documented in App.h. A component that does not override a per-frame hook is dropped from that
// hook's calls after the first one, so empty hooks cost nothing; overrides must therefore never
// call the base class's per-frame hook.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Message.h"
#include "platform/core/Object.h"
#include "platform/core/Ref.h"
#include "platform/core/Routine.h"
#include "platform/core/Value.h"

namespace bm {

class App;
class GameObject;
class Transform;
class Collider;
struct Collision;
class Gui;

class Component : public Object {
public:
    Component() = default;
    Component(const Component& other);
    Component& operator=(const Component&) = delete;
    ~Component() override;

    GameObject& gameObject() const { return *owner_; }
    Transform& transform() const;
    App& app() const;
    Gui& gui() const;
    const std::string& name() const;
    const std::string& tag() const;
    bool CompareTag(std::string_view t) const;

    bool enabled() const { return enabled_; }
    void setEnabled(bool on);
    // Enabled, and its object active in the hierarchy.
    bool isActiveAndEnabled() const;

    // Lifecycle hooks.
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void OnDisable() {}
    virtual void Start() {}
    virtual void Update() { hooks_ &= ~HookUpdate; }
    virtual void FixedUpdate() { hooks_ &= ~HookFixedUpdate; }
    virtual void LateUpdate() { hooks_ &= ~HookLateUpdate; }
    virtual void OnGUI() { hooks_ &= ~HookOnGUI; }
    virtual void OnDestroy() {}
    virtual void OnTriggerEnter(Collider& /*other*/) {}
    virtual void OnTriggerExit(Collider& /*other*/) {}
    virtual void OnCollisionEnter(const Collision& /*collision*/) {}

    // Registers (or replaces) the handler of a named message or remote call.
    template <typename C, typename R, typename... A>
    void on(std::string message, R (C::*fn)(A...)) {
        addHandler(makeHandler(std::move(message), fn));
    }
    const MessageHandler* handler(std::string_view message) const;
    const std::vector<MessageHandler>& handlers() const { return handlers_; }

    // Messages to this component's object (forwarded to the GameObject).
    void SendMessage(std::string_view message, Value arg = {}, SendMessageOptions o = SendMessageOptions::DontRequireReceiver);
    void SendMessageUpwards(std::string_view message, Value arg = {}, SendMessageOptions o = SendMessageOptions::DontRequireReceiver);

    // Routines (see Routine.h for the timing rules).
    RoutineHandle StartCoroutine(Routine routine);
    void StopCoroutine(const RoutineHandle& handle);
    void StopAllCoroutines();
    // Calls the named handler (no arguments) after `delay` game seconds; repeating ones every
    // `period` seconds after that. Cancelled by CancelInvoke, by deactivating the object and by
    // destruction; disabling the component alone does not cancel them.
    void Invoke(std::string method, double delay);
    void InvokeRepeating(std::string method, double delay, double period);
    void CancelInvoke();
    void CancelInvoke(std::string_view method);
    bool IsInvoking(std::string_view method) const;

    // Lookups on the own object.
    template <typename T> T* GetComponent() const;
    template <typename T> T* GetComponentInChildren(bool includeInactive = false) const;
    template <typename T> T* GetComponentInParent() const;

    // Engine bookkeeping.
    enum Hook : std::uint8_t { HookUpdate = 1, HookFixedUpdate = 2, HookLateUpdate = 4, HookOnGUI = 8 };
    std::uint8_t hooks() const { return hooks_; }
    bool started() const { return started_; }
    bool awoken() const { return awoken_; }
    int guiDepth() const { return guiDepth_; }

private:
    friend class GameObject;
    friend class App;
    friend class RoutineScheduler;

    void addHandler(MessageHandler h);

    GameObject* owner_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool liveEnabled_ = false;  // OnEnable has run and OnDisable has not run since
    bool pendingDestroy_ = false;
    std::uint8_t hooks_ = HookUpdate | HookFixedUpdate | HookLateUpdate | HookOnGUI;
    std::uint8_t listed_ = 0;  // the hooks whose App list holds this component
    int guiDepth_ = 0;
    std::uint64_t order_ = 0;  // creation order, the order of per-frame calls
    std::size_t slot_ = 0;     // where the App's list of components holds it
    std::vector<MessageHandler> handlers_;
    std::vector<std::shared_ptr<RoutineState>> routines_;
};

}  // namespace bm
