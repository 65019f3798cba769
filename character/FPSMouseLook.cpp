/*
 * Keeps the vertical look angle in rotationY instead of reading it back from the transform, so
 * recoil and look input add to one number that Update clamps before writing it out.
 */
#include "character/FPSMouseLook.h"

#include "platform/core/App.h"
#include "platform/input/Input.h"
#include "platform/math/Mathf.h"

namespace bm {

void FPSMouseLook::Awake() { weapManager = gameObject().root().GetComponentInChildren<AimSource>(true); }

void FPSMouseLook::Start() {
    // Looks again only when Awake found nothing; without a source the unaimed sensitivity applies.
    if (!weapManager) weapManager = gameObject().root().GetComponentInChildren<AimSource>(true);
}

void FPSMouseLook::Recoil(float amount) { rotationY += amount; }

void FPSMouseLook::Update() {
    if (app().time().paused()) return;
    const TouchControls& keys = app().input().touch();
    const float mx = keys.GetAxis("Mouse X");
    const float my = keys.GetAxis("Mouse Y");
    Transform& t = transform();
    switch (axes) {
        case RotationAxes::MouseX: t.Rotate(Vector3(0, mx * sensitivityX, 0)); break;
        case RotationAxes::MouseY:
            rotationY = Mathf::Clamp(rotationY + my * sensitivityY, minimumY, maximumY);
            // The sign flips because a negative x angle looks up: rotationY 10 is written as -10.
            t.setLocalEulerAngles(Vector3(-rotationY, t.localEulerAngles().y, 0));
            break;
        case RotationAxes::MouseXAndY: {
            const float yaw = t.localEulerAngles().y + mx * sensitivityX;
            rotationY = Mathf::Clamp(rotationY + my * sensitivityY, minimumY, maximumY);
            t.setLocalEulerAngles(Vector3(-rotationY, yaw, 0));
            break;
        }
    }
    currentSensitivity = weapManager && weapManager->sightsUp() ? aimSensitivity : sensitivity;
    // Overwrites both axis values, so their initial 15 acts only in the first unpaused frame.
    sensitivityX = sensitivityY = currentSensitivity;
}

}  // namespace bm
