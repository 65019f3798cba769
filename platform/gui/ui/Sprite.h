#pragma once
// A picture for UI images: a whole texture (cutting a sprite copies the cut pixels into their own
// texture, so drawing needs no texture coordinates), the rectangle it was cut from in the source
// texture (engine texture space, from the lower-left), and its pivot as a fraction of its size.
// `owner` keeps the texture alive while the sprite is in use.
#include <memory>

#include "platform/gui/TextureRef.h"
#include "platform/math/Rect.h"
#include "platform/math/Vector2.h"

namespace bm {

struct Sprite {
    TextureRef texture;
    Rect rect;
    Vector2 pivot{0.5f, 0.5f};
    std::shared_ptr<const void> owner;

    bool valid() const { return texture.valid(); }
    explicit operator bool() const { return valid(); }
};

}  // namespace bm
