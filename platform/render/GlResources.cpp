/*
 * Uploads CPU meshes, textures and font atlases on demand and returns the cached GPU copy while it
 * is current. Meshes and textures are compared by version and held through weak pointers, so the
 * cache does not keep them alive; collect() later frees the copies of those that have gone.
 * Atlases are compared by address and stay until the destructor. The OpenGL context must be
 * current for uploads, for collect() and at destruction.
 */
#include "platform/render/GlResources.h"

#include <epoxy/gl.h>

#include <vector>

#include "platform/gui/Font.h"
#include "platform/render/Mesh.h"
#include "platform/render/Texture.h"

namespace bm {

GlResources::GlResources() = default;

GlResources::~GlResources() {
    for (auto& [id, m] : meshes_) {
        glDeleteVertexArrays(1, &m.vao);
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ebo);
    }
    for (auto& [id, t] : textures_) glDeleteTextures(1, &t.texture);
    for (auto& [key, a] : atlases_) glDeleteTextures(1, &a.texture);
}

// The mesh must not be null, as its id is read at once. The returned reference outlasts later
// insertions, since unordered_map does not move its elements, but not the removal of its entry by
// collect().
const GlMesh& GlResources::mesh(const std::shared_ptr<Mesh>& m) {
    GlMesh& g = meshes_[m->id()];
    if (g.vao && g.version == m->version()) return g;
    if (!g.vao) {
        glGenVertexArrays(1, &g.vao);
        glGenBuffers(1, &g.vbo);
        glGenBuffers(1, &g.ebo);
    }
    g.source = m;
    g.version = m->version();
    // Interleaved position, normal, uv; missing normals or uvs upload as zeros.
    const std::size_t n = m->vertices.size();
    // Eight floats a vertex: vertex 2 starts at float 16, its normal at 19 and its uv at 22.
    std::vector<float> data(n * 8, 0.0f);
    for (std::size_t i = 0; i < n; ++i) {
        float* d = &data[i * 8];
        d[0] = m->vertices[i].x;
        d[1] = m->vertices[i].y;
        d[2] = m->vertices[i].z;
        if (i < m->normals.size()) {
            d[3] = m->normals[i].x;
            d[4] = m->normals[i].y;
            d[5] = m->normals[i].z;
        }
        if (i < m->uv.size()) {
            d[6] = m->uv[i].x;
            d[7] = m->uv[i].y;
        }
    }
    std::vector<std::uint32_t> indices;
    indices.reserve(m->triangles.size());
    // The bound leaves out an incomplete last triangle: of 7 indices, the seventh is ignored.
    for (std::size_t i = 0; i + 2 < m->triangles.size(); i += 3) {
        // A bad index would make the driver read outside the buffer; such triangles are dropped.
        if (m->triangles[i] >= n || m->triangles[i + 1] >= n || m->triangles[i + 2] >= n) continue;
        indices.insert(indices.end(), {m->triangles[i], m->triangles[i + 1], m->triangles[i + 2]});
    }
    // Bound before the buffers because the vertex array records the element buffer and the
    // attribute pointers; it is unbound below so that later bindings do not alter it.
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ebo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint32_t)), indices.data(),
                 GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 8 * sizeof(float), reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 8 * sizeof(float), reinterpret_cast<void*>(3 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, 8 * sizeof(float), reinterpret_cast<void*>(6 * sizeof(float)));
    glBindVertexArray(0);
    // Counts what was uploaded, which is less than the mesh's own index count when triangles were
    // dropped.
    g.indexCount = static_cast<int>(indices.size());
    return g;
}

// Reuses the slot's texture name, so a name handed out earlier still holds after a re-upload.
// Filter and wrap modes are applied here, so a change to them shows at the next upload.
unsigned GlResources::upload(GlTexture& slot, const Texture& t) {
    if (!slot.texture) glGenTextures(1, &slot.texture);
    glBindTexture(GL_TEXTURE_2D, slot.texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t.width(), t.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE, t.image().pixels.data());
    GLint filter = t.filterMode == FilterMode::Point ? GL_NEAREST : GL_LINEAR;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    GLint wrap = t.wrapMode == TextureWrapMode::Clamp ? GL_CLAMP_TO_EDGE : GL_REPEAT;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    slot.version = t.version();
    return slot.texture;
}

unsigned GlResources::texture(const std::shared_ptr<Texture>& t) {
    if (!t) return 0;
    GlTexture& slot = textures_[t->id()];
    slot.source = t;
    if (slot.texture && slot.version == t->version()) return slot.texture;
    return upload(slot, *t);
}

unsigned GlResources::texture(std::uint32_t id) {
    if (id == 0) return 0;
    auto it = textures_.find(id);
    if (it != textures_.end()) {
        if (auto t = it->second.source.lock()) {
            if (it->second.version == t->version()) return it->second.texture;
            return upload(it->second, *t);
        }
    }
    // Reached for an id not seen before or one whose source has gone; a null result from find
    // becomes 0 in the other overload.
    return texture(Texture::find(id));
}

unsigned GlResources::whiteTexture() { return texture(Texture::white()); }

const GlFontAtlas& GlResources::fontAtlas(const Font& font, int px) {
    const FontAtlas& atlas = font.atlas(px);
    GlFontAtlas& g = atlases_[{&font, px}];
    // Atlases carry no version here: a different address from font.atlas() is what triggers a new
    // upload.
    if (g.texture && g.atlas == &atlas) return g;
    if (!g.texture) glGenTextures(1, &g.texture);
    g.atlas = &atlas;
    glBindTexture(GL_TEXTURE_2D, g.texture);
    // At one byte a pixel, a row 5 wide is 5 bytes; the default alignment of 4 would step 8 bytes
    // per row and skew the glyphs.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, atlas.width, atlas.height, 0, GL_RED, GL_UNSIGNED_BYTE,
                 atlas.pixels.empty() ? nullptr : atlas.pixels.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Coverage becomes alpha of white, so one shader tints glyphs and pictures alike.
    GLint swizzle[4] = {GL_ONE, GL_ONE, GL_ONE, GL_RED};
    glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
    return g;
}

// Mesh references and texture names of the freed entries are dead after this, so hold none across
// the call.
void GlResources::collect() {
    for (auto it = meshes_.begin(); it != meshes_.end();) {
        if (it->second.source.expired()) {
            glDeleteVertexArrays(1, &it->second.vao);
            glDeleteBuffers(1, &it->second.vbo);
            glDeleteBuffers(1, &it->second.ebo);
            it = meshes_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = textures_.begin(); it != textures_.end();) {
        if (it->second.source.expired()) {
            glDeleteTextures(1, &it->second.texture);
            it = textures_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace bm
