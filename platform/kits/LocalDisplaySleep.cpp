/*
 * Remembers the chosen timeout and retries it from frame() until SDL's video subsystem is up.
 */
#include "platform/kits/LocalDisplaySleep.h"

#include <SDL.h>

namespace bm {

void LocalDisplaySleep::setSleepTimeout(SleepTimeout timeout) {
    timeout_ = timeout;
    applied_ = false;
    apply();
}

void LocalDisplaySleep::frame(App&) {
    if (!applied_) apply();
}

void LocalDisplaySleep::apply() {
    // Returning here leaves applied_ as it was, so frame() tries again.
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return;
    if (timeout_ == SleepTimeout::NeverSleep) SDL_DisableScreenSaver();
    else SDL_EnableScreenSaver();
    applied_ = true;
}

}  // namespace bm
