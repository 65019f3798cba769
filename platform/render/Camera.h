#pragma once
// A perspective camera looking along its object's forward axis. Screen points are pixels from the
// bottom-left corner of the screen with y growing upwards, and their z is the distance in world
// units in front of the camera, as game engines define them (the GUI's y grows downwards:
// guiY = screenHeight - screenY). The projection works the same in headless Apps, which have a
// screen size but no window.
#include <vector>

#include "platform/core/Component.h"
#include "platform/math/Color.h"
#include "platform/math/Matrix4x4.h"
#include "platform/math/Rect.h"
#include "platform/math/Vector3.h"
#include "platform/render/Ray.h"

namespace bm {

enum class CameraClearFlags { SolidColor, Depth, Nothing };

class Camera : public Component {
public:
    float fieldOfView = 60.0f;  // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    float depth = 0.0f;  // cameras draw in ascending depth, later ones on top
    Color backgroundColor{0.19f, 0.30f, 0.47f, 1.0f};
    CameraClearFlags clearFlags = CameraClearFlags::SolidColor;
    Rect rect{0, 0, 1, 1};  // viewport as fractions of the screen, from the bottom-left

    // The enabled camera tagged "MainCamera" (null when there is none), as engines define it.
    static Camera* main(App& app);
    // Enabled cameras of active objects in drawing order (ascending depth).
    static std::vector<Camera*> allCameras(App& app);

    Rect pixelRect() const;
    float aspect() const;
    Matrix4x4 projectionMatrix() const;
    // World to OpenGL view space (right-handed, looking down -Z).
    Matrix4x4 worldToCameraMatrix() const;
    // The camera's pose without scale, left-handed.
    Matrix4x4 cameraToWorldMatrix() const;

    Vector3 WorldToScreenPoint(Vector3 world) const;
    Vector3 WorldToViewportPoint(Vector3 world) const;
    // z is the distance in front of the camera.
    Vector3 ScreenToWorldPoint(Vector3 screen) const;
    Vector3 ViewportToWorldPoint(Vector3 viewport) const;
    Vector3 ScreenToViewportPoint(Vector3 screen) const;
    Vector3 ViewportToScreenPoint(Vector3 viewport) const;
    // From the near plane through the screen point.
    Ray ScreenPointToRay(Vector3 screen) const;
    Ray ViewportPointToRay(Vector3 viewport) const;

private:
    float screenWidth() const;
    float screenHeight() const;
};

}  // namespace bm
