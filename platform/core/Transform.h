/*
 * Stores a local pose and derives each world value from it when asked, with no cache and no dirty
 * flag. A write to a local field therefore shows in the next world read of this object and its
 * descendants, at the cost of a walk to the root per read. World setters convert into the parent's
 * space and end up in the same local fields.
 */
#pragma once
// Position, rotation and scale of a GameObject relative to its parent. World values are computed
// from the parent chain on demand (hierarchies are shallow).
#include <string_view>

#include "platform/math/Matrix4x4.h"
#include "platform/math/Quaternion.h"
#include "platform/math/Vector3.h"

namespace bm {

class GameObject;

// Refers to its owner by a plain pointer, so it must not be used after that GameObject is gone.
class Transform {
public:
    explicit Transform(GameObject& owner) : owner_(&owner) {}

    GameObject& gameObject() const { return *owner_; }
    Transform* parent() const;
    Transform& root();
    int childCount() const;
    Transform* GetChild(int index) const;
    // Finds a descendant by a "/"-separated path of names ("Arms/Gun").
    Transform* Find(std::string_view path) const;
    bool IsChildOf(const Transform& other) const;
    // Re-parents; with worldPositionStays the world pose is kept, otherwise the local one.
    void SetParent(Transform* parent, bool worldPositionStays = true);

    // These may be written directly. Keep localRotation at unit length, because the rotation
    // getters use it without normalizing.
    Vector3 localPosition = Vector3::zero();
    Quaternion localRotation = Quaternion::identity();
    Vector3 localScale = Vector3::one();

    Vector3 position() const;
    void setPosition(const Vector3& world);
    Quaternion rotation() const;
    void setRotation(const Quaternion& world);
    // The angles are recovered from a quaternion, so they can differ from the ones set while
    // meaning the same rotation.
    Vector3 eulerAngles() const { return rotation().eulerAngles(); }
    void setEulerAngles(const Vector3& e) { setRotation(Quaternion::Euler(e)); }
    Vector3 localEulerAngles() const { return localRotation.eulerAngles(); }
    void setLocalEulerAngles(const Vector3& e) { localRotation = Quaternion::Euler(e); }
    Vector3 lossyScale() const;
    void SetPositionAndRotation(const Vector3& p, const Quaternion& r);

    Vector3 forward() const { return rotation() * Vector3::forward(); }
    Vector3 right() const { return rotation() * Vector3::right(); }
    Vector3 up() const { return rotation() * Vector3::up(); }
    void setForward(const Vector3& f) { setRotation(Quaternion::LookRotation(f)); }

    Matrix4x4 localToWorldMatrix() const;
    // Rebuilds and inverts the whole chain on each call; fetch it once when converting many
    // points.
    Matrix4x4 worldToLocalMatrix() const { return localToWorldMatrix().inverse(); }
    Vector3 TransformPoint(const Vector3& p) const { return localToWorldMatrix().MultiplyPoint3x4(p); }
    Vector3 InverseTransformPoint(const Vector3& p) const { return worldToLocalMatrix().MultiplyPoint3x4(p); }
    // Applies rotation only, so the length of the direction is kept whatever the scale.
    Vector3 TransformDirection(const Vector3& d) const { return rotation() * d; }
    Vector3 InverseTransformDirection(const Vector3& d) const { return Quaternion::Inverse(rotation()) * d; }
    // Goes through the full matrix, so scale along the parent chain stretches the result, unlike
    // TransformDirection.
    Vector3 TransformVector(const Vector3& v) const { return localToWorldMatrix().MultiplyVector(v); }

    enum class Space { Self, World };
    void Translate(const Vector3& delta, Space space = Space::Self);
    void Rotate(const Vector3& eulers, Space space = Space::Self);
    void Rotate(const Vector3& axis, float angle, Space space = Space::Self);
    void RotateAround(const Vector3& point, const Vector3& axis, float angle);
    void LookAt(const Vector3& worldPoint, const Vector3& worldUp = Vector3::up());
    void LookAt(const Transform& target, const Vector3& worldUp = Vector3::up()) { LookAt(target.position(), worldUp); }

private:
    GameObject* owner_;
};

}  // namespace bm
