#pragma once
// Draws the 3D view of an App: every enabled camera in depth order, its mesh renderers lit by a
// directional light (with a shadow map when the quality level allows) and the nearest point
// lights. Runs on the thread that owns the GL context, into the framebuffer that is bound.
#include <memory>
#include <unordered_map>

#include "platform/render/GlProgram.h"

namespace bm {

class App;
class GlResources;

struct SceneStats {
    int drawCalls = 0;
    int triangles = 0;
    int shadowCasters = 0;
};

class SceneRenderer {
public:
    explicit SceneRenderer(GlResources& resources);
    ~SceneRenderer();
    bool init(std::string* error);
    // Draws into the framebuffer `targetFramebuffer` of the given pixel size; each camera gets its
    // viewport rectangle's share of it.
    SceneStats draw(App& app, int width, int height, unsigned targetFramebuffer);

private:
    void ensureShadowMap(int size);
    // The lit shader compiled for the given features, built on first use (the full form if that fails).
    GlProgram& litProgram(int shadowTaps, int pointLights, bool haze);
    GlResources& res_;
    GlProgram lit_;
    std::unordered_map<int, std::unique_ptr<GlProgram>> litForms_;
    GlProgram depth_;
    GlProgram sky_;
    unsigned skyVao_ = 0;
    unsigned shadowFbo_ = 0, shadowTex_ = 0;
    int shadowSize_ = 0;
};

}  // namespace bm
