#include "platform/physics/BoxCollider2D.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/core/App.h"
#include "platform/core/GameObject.h"
#include "platform/physics/PhysicsSystem.h"

namespace bm {

BoxCollider2D::~BoxCollider2D() {
    if (auto w = world_.lock()) w->remove(*this);
}

void BoxCollider2D::OnEnable() { installPhysics(app()).add(*this); }
void BoxCollider2D::OnDisable() {
    if (auto w = world_.lock()) w->remove(*this);
}
void BoxCollider2D::OnDestroy() {
    if (auto w = world_.lock()) w->remove(*this);
}

namespace {

// The world-to-local matrix of a 2D collider's object. A depth scale of 0 (flat screen-space tiles
// often carry one) makes the 3D matrix singular, yet means nothing to a 2D shape, so it counts as 1.
Matrix4x4 planarWorldToLocal(const Transform& t) {
    Matrix4x4 m = Matrix4x4::identity();
    for (const Transform* at = &t; at; at = at->parent()) {
        Vector3 scale = at->localScale;
        if (scale.z == 0) scale.z = 1;
        m = Matrix4x4::TRS(at->localPosition, at->localRotation, scale) * m;
    }
    return m.inverse();
}

}  // namespace

bool BoxCollider2D::intersectRay(Vector2 origin, Vector2 direction, float& enter, Vector2& normal) const {
    // Work in the box's own frame, where it is the rectangle offset ± size / 2.
    const Transform& t = transform();
    const Matrix4x4 toLocal = planarWorldToLocal(t);
    const Vector3 lo3 = toLocal.MultiplyPoint3x4(Vector3(origin.x, origin.y, t.position().z));
    const Vector3 far3 = toLocal.MultiplyPoint3x4(Vector3(origin.x + direction.x, origin.y + direction.y, t.position().z));
    const Vector2 o(lo3.x, lo3.y);
    const Vector2 d(far3.x - lo3.x, far3.y - lo3.y);  // local length per world unit along the ray
    const Vector2 half(std::fabs(size.x) * 0.5f, std::fabs(size.y) * 0.5f);
    const Vector2 lo = offset - half, hi = offset + half;
    float tmin = 0, tmax = std::numeric_limits<float>::max();
    int axis = -1;
    float sign = 0;
    for (int i = 0; i < 2; ++i) {
        const float oi = o[i], di = d[i];
        if (std::fabs(di) < 1e-12f) {
            if (oi < lo[i] || oi > hi[i]) return false;
            continue;
        }
        float t0 = (lo[i] - oi) / di, t1 = (hi[i] - oi) / di;
        float s = -1;  // entering through the low face
        if (t0 > t1) {
            std::swap(t0, t1);
            s = 1;
        }
        if (t0 > tmin) {
            tmin = t0;
            axis = i;
            sign = s;
        }
        tmax = std::min(tmax, t1);
        if (tmin > tmax) return false;
    }
    enter = tmin;
    if (axis < 0) {
        normal = -direction;
    } else {
        Vector3 n(0, 0, 0);
        n[axis] = sign;
        const Vector3 w = t.TransformDirection(n);
        normal = Vector2(w.x, w.y).normalized();
    }
    return true;
}

bool BoxCollider2D::OverlapPoint(Vector2 point) const {
    const Transform& t = transform();
    const Vector3 l = planarWorldToLocal(t).MultiplyPoint3x4(Vector3(point.x, point.y, t.position().z));
    const Vector2 half(std::fabs(size.x) * 0.5f, std::fabs(size.y) * 0.5f);
    return std::fabs(l.x - offset.x) <= half.x && std::fabs(l.y - offset.y) <= half.y;
}

}  // namespace bm
