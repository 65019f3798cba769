/*
 * Decodes the bytes to a Bitmap and, only if that succeeds, moves it into a new Texture.
 */
#include "platform/web/WebTexture.h"

#include "platform/render/Bitmap.h"
#include "platform/render/Texture.h"

namespace bm {

std::shared_ptr<Texture> WebTexture::decode(std::span<const std::uint8_t> bytes, int maxDimension, std::string* why) {
    auto bitmap = Bitmap::decode(bytes, maxDimension, why);
    if (!bitmap) return nullptr;
    return Texture::create(std::move(*bitmap));
}

}  // namespace bm
