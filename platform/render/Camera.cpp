/*
 * Converts points between world, viewport and screen space for a perspective camera. Viewport
 * space runs from 0 to 1 across the camera's own rect, and the screen functions are built on the
 * viewport ones. World to viewport goes through the matrices, while the way back uses the field of
 * view and aspect directly, so both must follow the same projection. Throughout, z carries the
 * distance along the view axis.
 */
#include "platform/render/Camera.h"

#include <algorithm>
#include <cmath>

#include "platform/core/App.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/math/Mathf.h"

namespace bm {

// Takes the first active and enabled camera in the order of the tag search; depth plays no part.
Camera* Camera::main(App& app) {
    for (GameObject* g : app.FindGameObjectsWithTag("MainCamera"))
        for (Camera* c : g->GetComponents<Camera>())
            if (c->isActiveAndEnabled()) return c;
    return nullptr;
}

std::vector<Camera*> Camera::allCameras(App& app) {
    std::vector<Camera*> cams = app.FindObjectsOfType<Camera>();
    // The stable sort keeps cameras of equal depth in the order in which they were found.
    std::stable_sort(cams.begin(), cams.end(), [](Camera* a, Camera* b) { return a->depth < b->depth; });
    return cams;
}

// At least 1, so a screen of size zero does not lead to a division by zero.
float Camera::screenWidth() const { return static_cast<float>(std::max(1, app().screen().width)); }
float Camera::screenHeight() const { return static_cast<float>(std::max(1, app().screen().height)); }

Rect Camera::pixelRect() const {
    float w = screenWidth(), h = screenHeight();
    return {rect.x * w, rect.y * h, rect.width * w, rect.height * h};
}

// Uses the camera's part of the screen: a rect of half width on 1600 x 800 gives 800 / 800 = 1.
float Camera::aspect() const {
    Rect p = pixelRect();
    return p.height > 0 ? p.width / p.height : 1.0f;
}

Matrix4x4 Camera::projectionMatrix() const { return Matrix4x4::Perspective(fieldOfView, aspect(), nearClipPlane, farClipPlane); }

Matrix4x4 Camera::cameraToWorldMatrix() const {
    return Matrix4x4::TRS(transform().position(), transform().rotation(), Vector3::one());
}

Matrix4x4 Camera::worldToCameraMatrix() const { return toGLView(cameraToWorldMatrix()); }

Vector3 Camera::WorldToViewportPoint(Vector3 world) const {
    Vector4 clip = projectionMatrix() * (worldToCameraMatrix() * Vector4{world.x, world.y, world.z, 1.0f});
    // The distance along the view axis; OpenGL's w is exactly that for a perspective projection.
    float distance = Vector3::Dot(world - transform().position(), transform().forward());
    // A point in the camera's own plane has w near 0 and no projection, so the centre is returned.
    // Behind the camera z is negative and x and y are mirrored, so callers must check z.
    if (std::fabs(clip.w) < 1e-12f) return {0.5f, 0.5f, distance};
    return {(clip.x / clip.w + 1.0f) * 0.5f, (clip.y / clip.w + 1.0f) * 0.5f, distance};
}

Vector3 Camera::ViewportToScreenPoint(Vector3 v) const {
    Rect p = pixelRect();
    return {p.x + v.x * p.width, p.y + v.y * p.height, v.z};
}

Vector3 Camera::ScreenToViewportPoint(Vector3 s) const {
    Rect p = pixelRect();
    return {p.width > 0 ? (s.x - p.x) / p.width : 0.0f, p.height > 0 ? (s.y - p.y) / p.height : 0.0f, s.z};
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const { return ViewportToScreenPoint(WorldToViewportPoint(world)); }

Vector3 Camera::ViewportToWorldPoint(Vector3 v) const {
    float halfH = std::tan(fieldOfView * 0.5f * Mathf::Deg2Rad);
    float halfW = halfH * aspect();
    // At 60 degrees and aspect 2, halfH is 0.577 and halfW 1.155, so viewport (1, 0.5) at distance
    // 10 becomes (11.55, 0, 10).
    Vector3 local{(v.x * 2.0f - 1.0f) * halfW * v.z, (v.y * 2.0f - 1.0f) * halfH * v.z, v.z};
    return cameraToWorldMatrix().MultiplyPoint3x4(local);
}

Vector3 Camera::ScreenToWorldPoint(Vector3 s) const { return ViewportToWorldPoint(ScreenToViewportPoint(s)); }

Ray Camera::ViewportPointToRay(Vector3 v) const {
    Vector3 nearPoint = ViewportToWorldPoint({v.x, v.y, nearClipPlane});
    // One unit deeper on the same view line; the difference gives the direction, and the z passed
    // in is not used.
    Vector3 farPoint = ViewportToWorldPoint({v.x, v.y, nearClipPlane + 1.0f});
    return Ray(nearPoint, farPoint - nearPoint);
}

Ray Camera::ScreenPointToRay(Vector3 s) const { return ViewportPointToRay(ScreenToViewportPoint(s)); }

}  // namespace bm
