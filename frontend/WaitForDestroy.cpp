/*
 * Asks the App, on Awake, to destroy the whole object after lifeTime.
 */
#include "frontend/WaitForDestroy.h"

#include "platform/core/App.h"

namespace bm {

void WaitForDestroy::Awake() { app().Destroy(gameObject(), lifeTime); }

}  // namespace bm
