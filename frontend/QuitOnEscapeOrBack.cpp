/*
 * Quits the app in the frame in which Escape goes down.
 */
#include "frontend/QuitOnEscapeOrBack.h"

#include "platform/core/App.h"
#include "platform/input/Input.h"

namespace bm {

void QuitOnEscapeOrBack::Update() {
    if (app().input().GetKeyDown(KeyCode::Escape)) app().Quit();
}

}  // namespace bm
