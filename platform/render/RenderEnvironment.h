#pragma once
// The light and air of a scene, as a component on one of its objects (a scene has at most one
// that counts: the first active one): the sky drawn behind everything (cameras that clear to a
// solid colour show it instead when `sky` is on), the ambient light from above and below, and the
// haze that thickens towards the quality level's draw distance so far objects fade into the
// horizon before they are dropped. Scenes without one get the neutral default: no sky, no haze,
// the plain ambient light. Being part of the scene, it goes when the scene is unloaded.
#include "platform/core/Component.h"
#include "platform/math/Color.h"

namespace bm {

class App;

class RenderEnvironment : public Component {
public:
    bool sky = false;
    Color skyZenith{0.25f, 0.45f, 0.78f, 1};
    Color skyHorizon{0.72f, 0.82f, 0.92f, 1};
    Color groundColor{0.35f, 0.33f, 0.3f, 1};  // the lower half of the sky sphere
    Color ambientSky{0.42f, 0.45f, 0.52f, 1};
    Color ambientGround{0.20f, 0.19f, 0.18f, 1};
    bool haze = false;  // fade to skyHorizon near the draw distance

    // The scene's environment, or the neutral default when it has none.
    static const RenderEnvironment& of(App& app);
};

}  // namespace bm
