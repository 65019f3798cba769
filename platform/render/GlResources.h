#pragma once
// The GPU copies of meshes, textures and font atlases that one renderer has uploaded, keyed by the
// CPU object's id and re-uploaded when its version changes. Copies whose CPU object is gone are
// freed by collect().
#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>

namespace bm {

class Mesh;
class Texture;
class Font;
struct FontAtlas;

struct GlMesh {
    unsigned vao = 0, vbo = 0, ebo = 0;
    int indexCount = 0;
    std::uint64_t version = 0;
    std::weak_ptr<Mesh> source;
};

struct GlFontAtlas {
    unsigned texture = 0;
    const FontAtlas* atlas = nullptr;
};

class GlResources {
public:
    GlResources();
    ~GlResources();
    GlResources(const GlResources&) = delete;
    GlResources& operator=(const GlResources&) = delete;

    const GlMesh& mesh(const std::shared_ptr<Mesh>& mesh);
    // 0 for an id that names no live texture.
    unsigned texture(std::uint32_t id);
    unsigned texture(const std::shared_ptr<Texture>& texture);
    unsigned whiteTexture();
    // The atlas of a font at a pixel size, uploaded on first use (8-bit coverage read as alpha).
    const GlFontAtlas& fontAtlas(const Font& font, int pixelSize);
    void collect();

private:
    struct GlTexture {
        unsigned texture = 0;
        std::uint64_t version = 0;
        std::weak_ptr<Texture> source;
    };
    unsigned upload(GlTexture& slot, const Texture& t);
    std::unordered_map<std::uint64_t, GlMesh> meshes_;
    std::unordered_map<std::uint32_t, GlTexture> textures_;
    std::map<std::pair<const Font*, int>, GlFontAtlas> atlases_;
};

}  // namespace bm
