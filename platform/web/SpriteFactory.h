#pragma once
// Cutting a sprite from a texture, as engines' Sprite.Create does: the rectangle is in texture
// space from the lower-left corner, the pivot a fraction of the sprite's size. A rectangle that
// does not lie inside the texture gives no sprite.
#include <memory>

#include "platform/gui/ui/Sprite.h"
#include "platform/math/Rect.h"
#include "platform/math/Vector2.h"

namespace bm {

class Texture;

class SpriteFactory {
public:
    static Sprite Create(const std::shared_ptr<Texture>& texture, Rect rect, Vector2 pivot = {0.5f, 0.5f});
    // The whole texture as a sprite.
    static Sprite FromTexture(const std::shared_ptr<Texture>& texture);
};

}  // namespace bm
