/*
 * Computes world poses by walking up the parent chain and stores them back as local values, so the
 * local fields stay the single source of truth. World getters recurse through parent() until it
 * returns null at a root; world setters undo the parent's pose first and keep the remainder. The
 * links themselves live in the GameObjects, so navigation goes through owner_ and re-parenting is
 * handed to the App.
 */
#include "platform/core/Transform.h"

#include "platform/core/App.h"

namespace bm {

Transform* Transform::parent() const {
    GameObject* p = owner_->parent();
    return p ? &p->transform() : nullptr;
}

Transform& Transform::root() { return owner_->root().transform(); }

int Transform::childCount() const { return static_cast<int>(owner_->children().size()); }

// Destroyed children still in the list are counted and returned here, although Find skips them.
Transform* Transform::GetChild(int index) const {
    auto& c = owner_->children();
    if (index < 0 || index >= static_cast<int>(c.size())) return nullptr;
    return &c[static_cast<std::size_t>(index)]->transform();
}

// Descends one name per pass: "Arms/Gun" matches the child "Arms", then "Gun" below it. The first
// live match wins, with no backtracking to a later sibling of the same name. An empty path returns
// this transform.
Transform* Transform::Find(std::string_view path) const {
    const Transform* at = this;
    while (!path.empty()) {
        auto slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        const Transform* next = nullptr;
        for (auto& child : at->owner_->children())
            if (!child->isDestroyed() && child->name() == part) {
                next = &child->transform();
                break;
            }
        if (!next) return nullptr;
        at = next;
    }
    return const_cast<Transform*>(at);
}

// The walk starts at this transform, so it counts as a child of itself.
bool Transform::IsChildOf(const Transform& other) const {
    for (const Transform* t = this; t; t = t->parent())
        if (t == &other) return true;
    return false;
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
    owner_->app().reparent(*owner_, newParent ? &newParent->gameObject() : nullptr, worldPositionStays);
}

Vector3 Transform::position() const {
    const Transform* p = parent();
    return p ? p->localToWorldMatrix().MultiplyPoint3x4(localPosition) : localPosition;
}

// Inverts position(): under an unrotated parent at x = 10 with scale 2, world x = 12 is stored as
// local x = 1.
void Transform::setPosition(const Vector3& world) {
    const Transform* p = parent();
    localPosition = p ? p->worldToLocalMatrix().MultiplyPoint3x4(world) : world;
}

Quaternion Transform::rotation() const {
    const Transform* p = parent();
    return p ? p->rotation() * localRotation : localRotation;
}

void Transform::setRotation(const Quaternion& world) {
    const Transform* p = parent();
    localRotation = Quaternion::Normalize(p ? Quaternion::Inverse(p->rotation()) * world : world);
}

// Multiplies scales axis by axis and ignores rotations, so skew from a rotated child under an
// unevenly scaled parent is not represented.
Vector3 Transform::lossyScale() const {
    const Transform* p = parent();
    if (!p) return localScale;
    return Vector3::Scale(p->lossyScale(), localScale);
}

void Transform::SetPositionAndRotation(const Vector3& pos, const Quaternion& rot) {
    setPosition(pos);
    setRotation(rot);
}

Matrix4x4 Transform::localToWorldMatrix() const {
    Matrix4x4 local = Matrix4x4::TRS(localPosition, localRotation, localScale);
    const Transform* p = parent();
    return p ? p->localToWorldMatrix() * local : local;
}

// A Self delta is rotated but not scaled, so its length is in world units.
void Transform::Translate(const Vector3& delta, Space space) {
    if (space == Space::World) setPosition(position() + delta);
    else setPosition(position() + TransformDirection(delta));
}

// Self multiplies on the right to turn about the object's own axes; World multiplies on the left
// to turn about the world's.
void Transform::Rotate(const Vector3& eulers, Space space) {
    Quaternion q = Quaternion::Euler(eulers);
    if (space == Space::Self) localRotation = Quaternion::Normalize(localRotation * q);
    else setRotation(q * rotation());
}

void Transform::Rotate(const Vector3& axis, float angle, Space space) {
    if (space == Space::Self) localRotation = Quaternion::Normalize(localRotation * Quaternion::AngleAxis(angle, axis));
    else setRotation(Quaternion::AngleAxis(angle, axis) * rotation());
}

// Turns the offset from the point, then the orientation by the same amount: x = 3 around x = 1 by
// 180 degrees about y lands at x = -1.
void Transform::RotateAround(const Vector3& point, const Vector3& axis, float angle) {
    Quaternion q = Quaternion::AngleAxis(angle, axis);
    setPosition(point + q * (position() - point));
    setRotation(q * rotation());
}

void Transform::LookAt(const Vector3& worldPoint, const Vector3& worldUp) {
    Vector3 dir = worldPoint - position();
    // A target closer than about 1e-6 units gives no usable direction, so the rotation is left as
    // it is.
    if (dir.sqrMagnitude() < 1e-12f) return;
    setRotation(Quaternion::LookRotation(dir, worldUp));
}

}  // namespace bm
