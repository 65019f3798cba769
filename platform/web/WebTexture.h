#pragma once
// Texture decoding of downloaded pictures: PNG and JPEG only, refused above a dimension cap before
// any pixel is decoded, and null (with the reason) for anything that is not such a picture.
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace bm {

class Texture;

class WebTexture {
public:
    static std::shared_ptr<Texture> decode(std::span<const std::uint8_t> bytes, int maxDimension, std::string* why = nullptr);
};

}  // namespace bm
