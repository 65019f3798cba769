#pragma once
// A texture as the GUI sees it: an opaque id that the renderer resolves, and the pixel size that
// layout and scale modes need. Id 0 is "no texture".
#include <cstdint>

namespace bm {

struct TextureRef {
    std::uint32_t id = 0;
    int width = 0;
    int height = 0;

    constexpr bool valid() const { return id != 0; }
    constexpr explicit operator bool() const { return valid(); }
};

constexpr bool operator==(TextureRef a, TextureRef b) {
    return a.id == b.id && a.width == b.width && a.height == b.height;
}
constexpr bool operator!=(TextureRef a, TextureRef b) { return !(a == b); }

}  // namespace bm
