/*
 * Loads the scene kMainScene whenever change is called.
 */
#include "frontend/scene.h"

#include "platform/core/App.h"

namespace bm {

void scene::change() { app().LoadScene(kMainScene); }

}  // namespace bm
