#pragma once
// 2D ray casts against BoxCollider2D. As in 2D engines, a ray that starts inside a collider hits
// it at distance 0, and triggers are hit unless queriesHitTriggers is turned off.
#include <vector>

#include "platform/math/Vector2.h"
#include "platform/physics/Layers.h"
#include "platform/physics/RaycastHit2D.h"

namespace bm {

class App;

struct Physics2D {
    static constexpr float Infinity = 1e30f;

    static RaycastHit2D Raycast(App& app, Vector2 origin, Vector2 direction, float distance = Infinity,
                                int layerMask = Layers::DefaultRaycastLayers);
    static std::vector<RaycastHit2D> RaycastAll(App& app, Vector2 origin, Vector2 direction,
                                                float distance = Infinity, int layerMask = Layers::DefaultRaycastLayers);
    static BoxCollider2D* OverlapPoint(App& app, Vector2 point, int layerMask = Layers::DefaultRaycastLayers);

    // Per-App setting; true by default.
    static bool queriesHitTriggers(App& app);
    static void setQueriesHitTriggers(App& app, bool on);
};

}  // namespace bm
