/*
 * Turns its object by rotationSpeed times the frame time: 55 degrees per second over 0.02 s gives
 * 1.1 degrees.
 */
#include "frontend/Rotator.h"

#include "platform/core/App.h"
#include "platform/core/Transform.h"

namespace bm {

void Rotator::Update() { transform().Rotate(Vector3::up(), rotationSpeed * app().time().deltaTime, Transform::Space::Self); }

}  // namespace bm
