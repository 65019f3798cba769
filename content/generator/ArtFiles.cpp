/*
 * Turns recipes and samples into the bytes of files, and puts bytes on disk. gltfOf packs the
 * vertex and index data of the parts into one buffer through addView and addAccessor, whose
 * returned indices are the references that tie a glTF document together. encodeVorbis pushes
 * samples through libvorbis and gathers the Ogg pages in memory. Of these functions only
 * writeIfChanged opens files itself, and digestOf makes a short key from a block of bytes and a
 * salt. They share no state, so a caller may use them in any order.
 */
#include "content/generator/ArtFiles.h"

#include <tiny_gltf.h>
#include <vorbis/vorbisenc.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>

namespace bm::art {
namespace {

// Appends `data` to the buffer, 4-byte aligned, and returns its view's index.
int addView(tinygltf::Model& m, const void* data, std::size_t bytes, int target) {
    // All views live in buffer 0, so it must exist before the first call; gltfOf creates it with
    // m.buffers.resize(1).
    auto& buffer = m.buffers[0].data;
    while (buffer.size() % 4) buffer.push_back(0);
    tinygltf::BufferView view;
    view.buffer = 0;
    // Taken after the padding and before the insert, so it is the offset of the first new byte: a
    // buffer of 30 bytes is padded to 32 and the view starts at 32.
    view.byteOffset = buffer.size();
    view.byteLength = bytes;
    view.target = target;
    const auto* p = static_cast<const unsigned char*>(data);
    buffer.insert(buffer.end(), p, p + bytes);
    m.bufferViews.push_back(view);
    return static_cast<int>(m.bufferViews.size()) - 1;
}

// Describes a view as `count` elements of one type and returns the accessor's index. glTF demands
// bounds for POSITION, so that call passes them and the others leave them empty.
int addAccessor(tinygltf::Model& m, int view, int componentType, int type, std::size_t count,
                std::vector<double> minValues = {}, std::vector<double> maxValues = {}) {
    tinygltf::Accessor a;
    a.bufferView = view;
    a.componentType = componentType;
    a.type = type;
    a.count = count;
    a.minValues = std::move(minValues);
    a.maxValues = std::move(maxValues);
    m.accessors.push_back(a);
    return static_cast<int>(m.accessors.size()) - 1;
}

// Images are written by the generator itself: the glTF only names them.
bool keepImageUri(const std::string*, const std::string*, const tinygltf::Image*, bool, std::string*, void*) { return false; }

}  // namespace

// Makes one mesh, material and node per part, in the order of recipe.parts, under a root node
// named after the recipe. Each part needs its mesh set, with as many normals as vertices, because
// the loop reads both with the same index.
std::string gltfOf(const ModelRecipe& recipe, const std::string& textureDir) {
    tinygltf::Model m;
    m.asset.version = "2.0";
    m.asset.generator = "brakmoor-art";
    m.buffers.resize(1);
    // Texture name to glTF texture index, so parts that use the same picture share one image
    // entry.
    std::map<std::string, int> textures;
    tinygltf::Scene scene;
    tinygltf::Node root;
    root.name = recipe.name;
    for (const ModelPart& part : recipe.parts) {
        const Mesh& mesh = *part.mesh;
        // The engine is left-handed with x to the right; glTF is right-handed: mirror x, which also
        // turns the engine's clockwise front faces into glTF's counter-clockwise ones.
        std::vector<float> pos, nrm, uv;
        // The ends start beyond any sensible coordinate, the wrong way round, so the first vertex
        // replaces them all.
        std::vector<double> lo = {1e30, 1e30, 1e30}, hi = {-1e30, -1e30, -1e30};
        for (std::size_t i = 0; i < mesh.vertices.size(); ++i) {
            const Vector3 v(-mesh.vertices[i].x, mesh.vertices[i].y, mesh.vertices[i].z);
            const Vector3 n(-mesh.normals[i].x, mesh.normals[i].y, mesh.normals[i].z);
            // The bounds are taken from the mirrored position, since they must describe the
            // numbers stored in the buffer.
            const float c[3] = {v.x, v.y, v.z};
            for (int k = 0; k < 3; ++k) {
                lo[static_cast<std::size_t>(k)] = std::min(lo[static_cast<std::size_t>(k)], static_cast<double>(c[k]));
                hi[static_cast<std::size_t>(k)] = std::max(hi[static_cast<std::size_t>(k)], static_cast<double>(c[k]));
            }
            pos.insert(pos.end(), {v.x, v.y, v.z});
            nrm.insert(nrm.end(), {n.x, n.y, n.z});
            // A mesh without texture coordinates gets zeros, so the attribute is there for every
            // primitive.
            const Vector2 t = mesh.uv.empty() ? Vector2::zero() : mesh.uv[i];
            uv.insert(uv.end(), {t.x, 1.0f - t.y});  // glTF's v runs down the picture
        }
        tinygltf::Primitive prim;
        prim.mode = TINYGLTF_MODE_TRIANGLES;
        // View sizes are in bytes and accessor counts in vertices: a box of 24 vertices gives 72
        // floats, a view of 288 bytes and a count of 24.
        prim.attributes["POSITION"] = addAccessor(m, addView(m, pos.data(), pos.size() * 4, TINYGLTF_TARGET_ARRAY_BUFFER),
                                                  TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC3, mesh.vertices.size(), lo, hi);
        prim.attributes["NORMAL"] = addAccessor(m, addView(m, nrm.data(), nrm.size() * 4, TINYGLTF_TARGET_ARRAY_BUFFER),
                                                TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC3, mesh.vertices.size());
        prim.attributes["TEXCOORD_0"] = addAccessor(m, addView(m, uv.data(), uv.size() * 4, TINYGLTF_TARGET_ARRAY_BUFFER),
                                                    TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC2, mesh.vertices.size());
        // mesh.triangles is a flat list of indices, three per triangle, so its size is the
        // accessor's count. The factor 4 matches the 32-bit component type.
        prim.indices = addAccessor(m, addView(m, mesh.triangles.data(), mesh.triangles.size() * 4, TINYGLTF_TARGET_ELEMENT_ARRAY_BUFFER),
                                   TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT, TINYGLTF_TYPE_SCALAR, mesh.triangles.size());
        tinygltf::Material mat;
        mat.name = part.material.name;
        const Color c = part.material.color;
        mat.pbrMetallicRoughness.baseColorFactor = {c.r, c.g, c.b, c.a};
        mat.pbrMetallicRoughness.metallicFactor = part.material.metallic;
        mat.pbrMetallicRoughness.roughnessFactor = part.material.roughness;
        if (!part.material.texture.empty()) {
            // For a new name the stored value is the size of m.textures before the push below,
            // which is the index that entry is about to get. For a known name try_emplace leaves
            // the old index alone.
            auto [it, added] = textures.try_emplace(part.material.texture, static_cast<int>(m.textures.size()));
            if (added) {
                tinygltf::Image image;
                image.uri = textureDir + "/" + part.material.texture + ".png";
                image.mimeType = "image/png";
                m.images.push_back(image);
                tinygltf::Texture texture;
                texture.source = static_cast<int>(m.images.size()) - 1;
                m.textures.push_back(texture);
            }
            mat.pbrMetallicRoughness.baseColorTexture.index = it->second;
        }
        m.materials.push_back(mat);
        prim.material = static_cast<int>(m.materials.size()) - 1;
        tinygltf::Mesh gm;
        gm.name = part.name;
        gm.primitives.push_back(prim);
        m.meshes.push_back(gm);
        tinygltf::Node node;
        node.name = part.name;
        node.mesh = static_cast<int>(m.meshes.size()) - 1;
        m.nodes.push_back(node);
        root.children.push_back(static_cast<int>(m.nodes.size()) - 1);
    }
    // The root is added last because push_back stores a copy, so its list of children must be
    // complete by then. Its index equals the number of parts.
    m.nodes.push_back(root);
    scene.nodes.push_back(static_cast<int>(m.nodes.size()) - 1);
    m.scenes.push_back(scene);
    m.defaultScene = 0;

    tinygltf::TinyGLTF writer;
    writer.SetImageWriter(keepImageUri, nullptr);
    std::ostringstream out;
    // The two flags ask for indented text and against the binary form. A stream has no file beside
    // it for the buffer, so tinygltf embeds the data in the text.
    writer.WriteGltfSceneToStream(&m, out, true, false);
    return out.str();
}

// Encodes one channel: first the headers, then chunks of samples, then the end of the stream. If
// libvorbis rejects the rate or the quality the result is empty, and `error` is set unless it is
// null.
std::vector<unsigned char> encodeVorbis(const std::vector<float>& samples, int rate, float quality, std::string* error) {
    std::vector<unsigned char> out;
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, 1, rate, quality) != 0) {
        if (error) *error = "the Vorbis encoder refused its settings";
        vorbis_info_clear(&info);
        return out;
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_comment_add_tag(&comment, "ENCODER", "brakmoor-art");
    vorbis_dsp_state dsp;
    vorbis_block block;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 0x42524b4d);  // a fixed serial keeps the bytes reproducible
    ogg_page page;
    ogg_packet packet;
    auto writePage = [&] {
        out.insert(out.end(), page.header, page.header + page.header_len);
        out.insert(out.end(), page.body, page.body + page.body_len);
    };
    {
        ogg_packet header, commentPacket, code;
        vorbis_analysis_headerout(&dsp, &comment, &header, &commentPacket, &code);
        // A decoder needs these three packets in this order before any sound. The flush afterwards
        // forces them out even from a part-filled page, so the audio begins on a fresh one.
        ogg_stream_packetin(&stream, &header);
        ogg_stream_packetin(&stream, &commentPacket);
        ogg_stream_packetin(&stream, &code);
        while (ogg_stream_flush(&stream, &page)) writePage();
    }
    constexpr std::size_t kChunk = 4096;
    std::size_t at = 0;
    bool eos = false;
    while (!eos) {
        // For 10000 samples the chunks are 4096, 4096 and 1808. The fourth pass gets n = 0, which
        // tells the encoder that the input has ended; empty input gets there on the first pass.
        const std::size_t n = std::min(kChunk, samples.size() - at);
        if (n == 0) {
            vorbis_analysis_wrote(&dsp, 0);
        } else {
            float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(n));
            std::memcpy(buffer[0], samples.data() + at, n * sizeof(float));
            vorbis_analysis_wrote(&dsp, static_cast<int>(n));
            at += n;
        }
        // The encoder cuts its own blocks, so a chunk may yield none or several. These loops drain
        // whatever is ready before more samples go in.
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            // No packet is asked for here because the packets come out of the bitrate manager in
            // the next two calls.
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page)) {
                    writePage();
                    if (ogg_page_eos(&page)) eos = true;
                }
            }
        }
        // Ends the loop when the input is used up but no page with the end mark has come out;
        // otherwise it would go round with n = 0 for ever.
        if (n == 0 && !eos) {
            while (ogg_stream_flush(&stream, &page)) writePage();
            eos = true;
        }
    }
    // Clears in the reverse order of the set-up: the block refers to the dsp state, and that
    // refers to the info.
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}

// A file that is missing or can't be opened counts as different and is written. Failures to write,
// to create the directory or to rename are thrown, not returned.
bool writeIfChanged(const std::filesystem::path& path, const std::vector<unsigned char>& bytes) {
    {
        // The inner scope closes this stream before the rename, which on Windows could fail while
        // the target is open.
        std::ifstream in(path, std::ios::binary);
        if (in) {
            std::vector<unsigned char> old((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            if (old == bytes) return false;
        }
    }
    std::filesystem::create_directories(path.parent_path());
    std::filesystem::path tmp = path;
    // Appends to the whole name, so crate.gltf becomes crate.gltf.tmp in the same directory and
    // the rename stays within it.
    tmp += ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out) throw std::runtime_error("cannot write " + tmp.string());
    }
    // The output stream has gone out of scope here, so its buffer is written out before the file
    // takes its final name.
    std::filesystem::rename(tmp, path);
    return true;
}

std::string digestOf(const void* data, std::size_t size, const std::string& salt) {
    std::uint64_t h = 1469598103934665603ull;
    // The salt goes in before the data, so the same data under another salt gets another starting
    // state. The multiplication is meant to wrap at 64 bits.
    for (unsigned char c : salt) h = (h ^ c) * 1099511628211ull;
    const auto* p = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) h = (h ^ p[i]) * 1099511628211ull;
    char text[17];
    // Leading zeros keep the text at 16 digits, and the terminating null takes the 17th char.
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
    return text;
}

}  // namespace bm::art
