#pragma once
// A node of the scene tree: name, tag, layer, active flag, parent and children, a Transform and
// its components. Objects are created through App::createObject (or by templates) and destroyed
// through App::Destroy; the scene tree owns them.
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/core/Transform.h"

namespace bm {

class App;

class GameObject : public Object {
public:
    GameObject(App& app, std::string name);
    ~GameObject() override;
    GameObject(const GameObject&) = delete;

    App& app() const { return *app_; }
    const std::string& name() const { return name_; }
    // The App keeps an index of names and one of tags for its lookups.
    void setName(std::string n);
    const std::string& tag() const { return tag_; }
    void setTag(std::string t);
    static constexpr std::string_view kDefaultTag = "Untagged";
    bool CompareTag(std::string_view t) const { return tag_ == t; }
    int layer() const { return layer_; }
    void setLayer(int l) { layer_ = l; }

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }
    GameObject* parent() const { return parent_; }
    const std::vector<std::shared_ptr<GameObject>>& children() const { return children_; }
    GameObject& root();

    // The object's own flag, and whether it and all its ancestors are active.
    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool on);

    // Objects marked so survive scene loads (only root objects can be).
    bool survivesLoads() const { return survives_; }

    template <typename T, typename... Args>
    T& AddComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>);
        auto c = std::make_shared<T>(std::forward<Args>(args)...);
        T& ref = *c;
        Cloner cloner = nullptr;
        if constexpr (std::is_copy_constructible_v<T>)
            cloner = [](const Component& src) -> std::shared_ptr<Component> { return std::make_shared<T>(static_cast<const T&>(src)); };
        attach(std::move(c), cloner);
        return ref;
    }

    const std::vector<std::shared_ptr<Component>>& components() const { return components_; }

    template <typename T> T* GetComponent() const {
        for (auto& c : components_)
            if (!c->pendingDestroy_)
                if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <typename T> std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (!c->pendingDestroy_)
                if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        return out;
    }
    // Depth first, the object itself first; inactive objects only when asked.
    template <typename T> T* GetComponentInChildren(bool includeInactive = false) const {
        T* found = nullptr;
        visit([&](const GameObject& g) {
            if (found) return false;
            if (!includeInactive && !g.activeInHierarchy()) return false;
            found = g.GetComponent<T>();
            return !found;
        });
        return found;
    }
    template <typename T> std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        visit([&](const GameObject& g) {
            if (!includeInactive && !g.activeInHierarchy()) return false;
            for (T* t : g.GetComponents<T>()) out.push_back(t);
            return true;
        });
        return out;
    }
    template <typename T> T* GetComponentInParent() const {
        for (const GameObject* g = this; g; g = g->parent_)
            if (g->activeInHierarchy())
                if (T* t = g->GetComponent<T>()) return t;
        return nullptr;
    }

    // Calls every handler of `message` on this object's enabled components. A required message
    // with no receiver writes an error to the log and does nothing else. Returns the number of
    // handlers called.
    int SendMessage(std::string_view message, Value arg = {}, SendMessageOptions o = SendMessageOptions::DontRequireReceiver);
    int SendMessageArgs(std::string_view message, std::span<const Value> args, SendMessageOptions o = SendMessageOptions::DontRequireReceiver);
    // The same on this object and then each of its ancestors.
    int SendMessageUpwards(std::string_view message, Value arg = {}, SendMessageOptions o = SendMessageOptions::DontRequireReceiver);
    // The same on this object and all its active descendants.
    int BroadcastMessage(std::string_view message, Value arg = {}, SendMessageOptions o = SendMessageOptions::DontRequireReceiver);

    // Walks the subtree depth first; the callback returns false to skip an object's children.
    void visit(const std::function<bool(const GameObject&)>& fn) const;
    void visitMutable(const std::function<bool(GameObject&)>& fn);

private:
    friend class App;
    friend class Transform;
    friend class Component;
    using Cloner = std::shared_ptr<Component> (*)(const Component&);

    void attach(std::shared_ptr<Component> c, Cloner cloner);
    int deliver(std::string_view message, std::span<const Value> args);
    void refreshActive(bool parentActive);

    App* app_;
    std::string name_;
    std::string tag_ = std::string(kDefaultTag);
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool survives_ = false;
    bool pendingDestroy_ = false;
    GameObject* parent_ = nullptr;
    Transform transform_;
    std::vector<std::shared_ptr<GameObject>> children_;
    std::vector<std::shared_ptr<Component>> components_;
    std::vector<Cloner> cloners_;  // parallel to components_
};

template <typename T> T* Component::GetComponent() const { return owner_->GetComponent<T>(); }
template <typename T> T* Component::GetComponentInChildren(bool includeInactive) const {
    return owner_->GetComponentInChildren<T>(includeInactive);
}
template <typename T> T* Component::GetComponentInParent() const { return owner_->GetComponentInParent<T>(); }

}  // namespace bm
