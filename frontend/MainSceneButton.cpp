/*
 * Leaves the current scene by loading kMainScene through the App.
 */
#include "frontend/MainSceneButton.h"

#include "platform/core/App.h"

namespace bm {

void MainSceneButton::change() { app().LoadScene(kMainScene); }

}  // namespace bm
