/*
 * Makes sprites from textures, either by copying a rectangle into a texture of its own or by using
 * the whole source, and answers a null texture or a failed copy with an empty Sprite.
 */
#include "platform/web/SpriteFactory.h"

#include "platform/render/Texture.h"

namespace bm {

Sprite SpriteFactory::Create(const std::shared_ptr<Texture>& texture, Rect rect, Vector2 pivot) {
    if (!texture) return {};
    std::shared_ptr<Texture> part = texture->copyRegion(rect);
    if (!part) return {};
    Sprite s;
    s.texture = part->ref();
    s.rect = rect;
    s.pivot = pivot;
    s.owner = part;
    return s;
}

Sprite SpriteFactory::FromTexture(const std::shared_ptr<Texture>& texture) {
    if (!texture) return {};
    Sprite s;
    s.texture = texture->ref();
    s.rect = {0, 0, static_cast<float>(texture->width()), static_cast<float>(texture->height())};
    s.owner = texture;
    return s;
}

}  // namespace bm
