/*
 * Slides its object along its own x axis through a reference to CaseScreen's speed, so changes
 * there need no copying here.
 */
#include "frontend/Roll.h"

#include "profile/CaseScreen.h"

#include "platform/core/App.h"
#include "platform/core/Transform.h"

namespace bm {

float& Roll::rollSpeed(App& app) { return CaseScreen::rollSpeed(app); }

void Roll::Update() {
    transform().Translate(Vector3(rollSpeed(app()) * app().time().deltaTime, 0.0f, 0.0f), Transform::Space::Self);
}

}  // namespace bm
