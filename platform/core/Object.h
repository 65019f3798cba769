#pragma once
// Base of everything that lives in a scene (game objects and components). Objects are owned by
// shared pointers inside the scene tree; everyone else holds a Ref<T>, which reads as null once
// the target has been destroyed, so "if X exists" is a null test and never a dangling pointer.
#include <memory>
#include <string>

namespace bm {

class Object : public std::enable_shared_from_this<Object> {
public:
    Object() = default;
    // Copies (made when a live object is cloned) are new objects: they share nothing of the
    // original's identity or destruction state.
    Object(const Object&) : std::enable_shared_from_this<Object>() {}
    Object& operator=(const Object&) = delete;
    virtual ~Object() = default;

    // True once the object has been destroyed (or its destruction has taken effect).
    bool isDestroyed() const { return destroyed_; }

protected:
    void markDestroyed() { destroyed_ = true; }

private:
    bool destroyed_ = false;
    friend class GameObject;
    friend class Scene;
};

}  // namespace bm
