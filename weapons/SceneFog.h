#pragma once
// The scene's fog switch, per App (app.state<SceneFog>()). The renderer has no fog yet; the
// weapon-rack zone switches it off and the renderer reads it once it draws fog.
namespace bm {

struct SceneFog {
    bool enabled = true;
};

}  // namespace bm
