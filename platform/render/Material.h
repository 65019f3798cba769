#pragma once
// How a mesh's surface looks: a colour times an optional main texture, lit by the scene's lights
// unless unlit. Materials are shared by the renderers that use them, so changing one (a weapon
// skin swapping its main texture) changes every renderer that holds it, as engines do with
// shared materials; MeshRenderer::instanceMaterial() gives a renderer its own copy.
#include <memory>

#include "platform/math/Color.h"
#include "platform/math/Vector2.h"
#include "platform/render/Texture.h"

namespace bm {

struct Material {
    Color color = Color::white();
    std::shared_ptr<Texture> mainTexture;
    Vector2 mainTextureScale = Vector2::one();
    Vector2 mainTextureOffset = Vector2::zero();
    Color emission = Color::black();  // added after lighting (muzzle flashes, screens)
    bool unlit = false;
    // Above 0 the texture is laid by world position instead of the mesh's coordinates: projected
    // along the surface's main axis, `worldTiling` repeats a metre, so boxes of any size show
    // the texture at the same scale (map geometry made of scaled cubes).
    float worldTiling = 0.0f;

    static std::shared_ptr<Material> make(Color color, std::shared_ptr<Texture> texture = nullptr) {
        auto m = std::make_shared<Material>();
        m->color = color;
        m->mainTexture = std::move(texture);
        return m;
    }
};

}  // namespace bm
