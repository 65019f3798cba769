/*
 * Returns the first active, enabled environment found in the app, or one shared constant default,
 * so callers never handle null.
 */
#include "platform/render/RenderEnvironment.h"

#include "platform/core/App.h"

namespace bm {

const RenderEnvironment& RenderEnvironment::of(App& app) {
    for (RenderEnvironment* e : app.FindObjectsOfType<RenderEnvironment>())
        if (e->isActiveAndEnabled()) return *e;
    static const RenderEnvironment neutral;
    return neutral;
}

}  // namespace bm
