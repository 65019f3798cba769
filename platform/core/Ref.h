#pragma once
// Ref<T>: a weak handle to a GameObject or Component. It reads as null once the target is
// destroyed. When a live hierarchy is copied (App::Instantiate), every Ref that the copied
// components make of another Ref, by copy construction, by converting construction or by copy
// assignment, is remapped afterwards to the matching object of the copy when it points into the
// original hierarchy; one pointing elsewhere is kept. A Ref made from a raw pointer or reference
// during the copy is taken as it is. The remap writes to the Ref where it was made, so a component's
// copy constructor keeps the Refs it makes in the copy itself, not in temporaries.
#include <memory>
#include <type_traits>

#include "platform/core/Object.h"

namespace bm {

namespace detail {
// Records Refs copied while a hierarchy is cloned so they can be remapped afterwards.
class RefFixups;
RefFixups* currentRefFixups();
void recordRefFixup(RefFixups* fixups, void* ref, void (*fix)(void* ref, RefFixups* fixups));
Object* lookupClone(RefFixups* fixups, const Object* original);
}  // namespace detail

template <typename T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) { reset(target); }
    Ref(T& target) { reset(&target); }
    template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) : weak_(other.weak_), ptr_(other.ptr_) { noteCopy(); }

    Ref(const Ref& other) : weak_(other.weak_), ptr_(other.ptr_) { noteCopy(); }
    Ref& operator=(const Ref& other) {
        weak_ = other.weak_;
        ptr_ = other.ptr_;
        noteCopy();
        return *this;
    }
    Ref& operator=(T* target) {
        reset(target);
        return *this;
    }
    Ref& operator=(std::nullptr_t) {
        reset(nullptr);
        return *this;
    }

    void reset(T* target) {
        ptr_ = target;
        if (target) weak_ = static_cast<Object*>(target)->weak_from_this();
        else weak_.reset();
    }

    // The target, or null when there is none or it has been destroyed.
    T* get() const {
        if (!ptr_) return nullptr;
        auto locked = weak_.lock();
        if (!locked || locked->isDestroyed()) return nullptr;
        return ptr_;
    }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }

    friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }
    friend bool operator==(const Ref& a, const T* b) { return a.get() == b; }
    friend bool operator==(const Ref& a, std::nullptr_t) { return a.get() == nullptr; }

private:
    template <typename U>
    friend class Ref;

    void noteCopy() {
        if (!ptr_) return;
        if (auto* fixups = detail::currentRefFixups()) {
            detail::recordRefFixup(fixups, this, [](void* self, detail::RefFixups* f) {
                auto* ref = static_cast<Ref*>(self);
                if (Object* copy = detail::lookupClone(f, static_cast<const Object*>(ref->ptr_))) {
                    if (T* typed = dynamic_cast<T*>(copy)) ref->reset(typed);
                }
            });
        }
    }

    std::weak_ptr<Object> weak_;
    T* ptr_ = nullptr;
};

}  // namespace bm
