#pragma once
// A 2D texture: its pixels on the CPU side (row 0 at the top) and an id by which the GUI's draw
// list and the renderer name it. Textures are shared and immutable in identity; changing the
// pixels and calling Apply() bumps the version, and the renderer uploads the new pixels at the next
// draw. Ids are unique in the process and resolved through a registry of weak references, so every
// App's renderer can draw any texture and a texture nobody holds any more simply disappears.
#include <cstdint>
#include <memory>

#include "platform/gui/TextureRef.h"
#include "platform/math/Color.h"
#include "platform/math/Rect.h"
#include "platform/render/Bitmap.h"

namespace bm {

enum class FilterMode { Point, Bilinear };
enum class TextureWrapMode { Repeat, Clamp };

class Texture {
public:
    // A texture of the picture (which must not be empty).
    static std::shared_ptr<Texture> create(Bitmap image);
    static std::shared_ptr<Texture> create(int width, int height, Color fill = Color::white());
    // The live texture of an id, or null.
    static std::shared_ptr<Texture> find(std::uint32_t id);
    // A shared 1 x 1 white texture (what an image without a sprite draws, tinted by its colour).
    static const std::shared_ptr<Texture>& white();

    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;
    ~Texture();

    std::uint32_t id() const { return id_; }
    int width() const { return image_.width; }
    int height() const { return image_.height; }
    TextureRef ref() const { return TextureRef{id_, image_.width, image_.height}; }
    const Bitmap& image() const { return image_; }
    std::uint64_t version() const { return version_; }

    FilterMode filterMode = FilterMode::Bilinear;
    TextureWrapMode wrapMode = TextureWrapMode::Repeat;

    // Pixel access as engines define it: (0, 0) is the lower-left corner.
    Color GetPixel(int x, int y) const;
    void SetPixel(int x, int y, Color c);
    void SetPixels(const Bitmap& image);  // replaces size and pixels
    // Publishes pixel changes to renderers.
    void Apply() { ++version_; }

    // A copy of the rectangle given in engine texture space (x, y of its lower-left corner), or
    // null when the rectangle does not lie inside the texture.
    std::shared_ptr<Texture> copyRegion(Rect rect) const;

private:
    explicit Texture(Bitmap image);
    std::uint32_t id_;
    Bitmap image_;
    std::uint64_t version_ = 1;
};

}  // namespace bm
