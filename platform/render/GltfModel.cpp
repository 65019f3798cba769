/*
 * Turns a .glb or .gltf file into a Model made of meshes in model space, each with its material.
 * tinygltf parses the file and passes pictures to decodeImage; Loader then walks the nodes from
 * the scene's roots, multiplying matrices on the way down, and bakes the result into the vertices,
 * with x negated for the engine's axes. Vertex data is reached through accessorView, which checks
 * ranges before component and indexAt read. Loader reports bad input by throwing, and
 * loadGltfModel turns that into null and a message.
 */
#include "platform/render/GltfModel.h"

#include <tiny_gltf.h>

#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <stdexcept>

#include "platform/render/Texture.h"

namespace bm {
namespace {

using Mat = std::array<double, 16>;  // column-major, glTF space

Mat identity() { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; }

// The product applies b first and then a, so a parent's matrix goes on the left. Row r of column c
// is element c * 4 + r.
Mat multiply(const Mat& a, const Mat& b) {
    Mat r{};
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row) {
            double s = 0;
            for (int k = 0; k < 4; ++k) s += a[static_cast<std::size_t>(k * 4 + row)] * b[static_cast<std::size_t>(c * 4 + k)];
            r[static_cast<std::size_t>(c * 4 + row)] = s;
        }
    return r;
}

// True for an empty vector, which is how tinygltf leaves an absent transform; localMatrix then
// keeps its default.
bool finite(const std::vector<double>& v) {
    for (double d : v)
        if (!std::isfinite(d)) return false;
    return true;
}

// A full matrix wins over separate parts. Otherwise the parts combine as translation * rotation *
// scale, with identity values for those the node leaves out.
Mat localMatrix(const tinygltf::Node& n) {
    if (n.matrix.size() == 16) {
        if (!finite(n.matrix)) throw std::runtime_error("node " + n.name + " has a non-finite matrix");
        Mat m;
        std::copy(n.matrix.begin(), n.matrix.end(), m.begin());
        return m;
    }
    std::array<double, 3> t{0, 0, 0}, s{1, 1, 1};
    std::array<double, 4> q{0, 0, 0, 1};
    if (n.translation.size() == 3) std::copy(n.translation.begin(), n.translation.end(), t.begin());
    if (n.scale.size() == 3) std::copy(n.scale.begin(), n.scale.end(), s.begin());
    if (n.rotation.size() == 4) std::copy(n.rotation.begin(), n.rotation.end(), q.begin());
    if (!finite(n.translation) || !finite(n.scale) || !finite(n.rotation))
        throw std::runtime_error("node " + n.name + " has a non-finite transform");
    const double x = q[0], y = q[1], z = q[2], w = q[3];
    // Each line is one column, and the formula expects a unit quaternion. A quarter turn about y,
    // (0, 0.7071, 0, 0.7071), gives the first column (0, 0, -1): 1 - 2 * 0.5, then 0, then 2 * (0
    // - 0.5).
    Mat m = {1 - 2 * (y * y + z * z), 2 * (x * y + z * w),     2 * (x * z - y * w),     0,
             2 * (x * y - z * w),     1 - 2 * (x * x + z * z), 2 * (y * z + x * w),     0,
             2 * (x * z + y * w),     2 * (y * z - x * w),     1 - 2 * (x * x + y * y), 0,
             t[0],                    t[1],                    t[2],                    1};
    // Scaling column c by s[c] is a multiplication by the scale on the right, so it acts before
    // the rotation. The translation column stays as it is.
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r) m[static_cast<std::size_t>(c * 4 + r)] *= s[static_cast<std::size_t>(c)];
    return m;
}

// The bytes of an accessor, checked: its view and buffer hold count elements of its type.
struct View {
    // Points into the tinygltf model's buffer, so it is good only while that model lives; null
    // when count is 0.
    const unsigned char* data;
    // Bytes from one element to the next, more than an element's size when attributes are
    // interleaved.
    std::size_t stride;
    std::size_t count;
    int componentType;
    int components;
};

// Follows the accessor to its view and buffer and checks the indices and byte ranges before giving
// out a pointer. component() and indexAt() do no range checks of their own: callers must keep i
// below count.
View accessorView(const tinygltf::Model& model, int index, int wantType) {
    if (index < 0 || static_cast<std::size_t>(index) >= model.accessors.size()) throw std::runtime_error("accessor index out of range");
    const tinygltf::Accessor& a = model.accessors[static_cast<std::size_t>(index)];
    if (a.type != wantType) throw std::runtime_error("accessor " + std::to_string(index) + " has the wrong type");
    if (a.sparse.isSparse) throw std::runtime_error("sparse accessors are not supported");
    if (a.bufferView < 0 || static_cast<std::size_t>(a.bufferView) >= model.bufferViews.size())
        throw std::runtime_error("accessor " + std::to_string(index) + " has no buffer view");
    const tinygltf::BufferView& v = model.bufferViews[static_cast<std::size_t>(a.bufferView)];
    if (v.buffer < 0 || static_cast<std::size_t>(v.buffer) >= model.buffers.size()) throw std::runtime_error("buffer index out of range");
    const tinygltf::Buffer& b = model.buffers[static_cast<std::size_t>(v.buffer)];
    const int components = tinygltf::GetNumComponentsInType(static_cast<std::uint32_t>(a.type));
    const int componentSize = tinygltf::GetComponentSizeInBytes(static_cast<std::uint32_t>(a.componentType));
    // tinygltf answers -1 for a code it does not know, which the casts below would turn into a
    // huge size.
    if (components <= 0 || componentSize <= 0) throw std::runtime_error("accessor of unknown layout");
    const std::size_t element = static_cast<std::size_t>(components) * static_cast<std::size_t>(componentSize);
    const std::size_t stride = v.byteStride ? v.byteStride : element;
    if (stride < element) throw std::runtime_error("buffer view stride below its element size");
    // Compares by subtraction because the sum of a huge offset and length could wrap round and
    // pass.
    if (v.byteOffset > b.data.size() || v.byteLength > b.data.size() - v.byteOffset)
        throw std::runtime_error("buffer view past its buffer's end");
    // Must come before the range check, where count - 1 would wrap at zero.
    if (a.count == 0) return {nullptr, stride, 0, a.componentType, components};
    if (a.byteOffset > v.byteLength) throw std::runtime_error("accessor past its view's end");
    const std::size_t room = v.byteLength - a.byteOffset;
    // The last element needs its own size, not a whole stride. With stride 16, element 12 and room
    // 44, three elements fit exactly (2 * 16 + 12 = 44) and a fourth is refused. The first test
    // limits count so that the product in the second cannot overflow.
    if (a.count > room / stride + 1 || (a.count - 1) * stride + element > room)
        throw std::runtime_error("accessor " + std::to_string(index) + " reads past its view");
    return {b.data.data() + v.byteOffset + a.byteOffset, stride, a.count, a.componentType, components};
}

// Integer components are read as normalized, so byte 255 and short 65535 both become 1; floats
// pass unchanged.
float component(const View& v, std::size_t i, int c) {
    const unsigned char* p = v.data + i * v.stride;
    switch (v.componentType) {
        case TINYGLTF_COMPONENT_TYPE_FLOAT: {
            float f;
            // Copied rather than cast, since a file's offsets need not be aligned for a float.
            std::memcpy(&f, p + c * 4, 4);
            return f;
        }
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: return static_cast<float>(p[c]) / 255.0f;
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
            std::uint16_t s;
            std::memcpy(&s, p + c * 2, 2);
            return static_cast<float>(s) / 65535.0f;
        }
        default: throw std::runtime_error("unsupported component type");
    }
}

// Gives the plain integer, unlike component(): nothing is scaled, and a float could not hold large
// 32-bit indices exactly. Whether the index names an existing vertex is left to the mesh check in
// primitive().
std::uint32_t indexAt(const View& v, std::size_t i) {
    const unsigned char* p = v.data + i * v.stride;
    switch (v.componentType) {
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: return p[0];
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
            std::uint16_t s;
            std::memcpy(&s, p, 2);
            return s;
        }
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: {
            std::uint32_t s;
            std::memcpy(&s, p, 4);
            return s;
        }
        default: throw std::runtime_error("index accessor of a non-integer type");
    }
}

// Pictures go through the engine's decoder, which refuses oversized headers before decoding.
bool decodeImage(tinygltf::Image* image, const int index, std::string* err, std::string*, int, int,
                 const unsigned char* bytes, int size, void*) {
    std::string why;
    auto b = Bitmap::decode(std::span<const std::uint8_t>(bytes, static_cast<std::size_t>(std::max(size, 0))), 4096, &why);
    if (!b) {
        if (err) *err += "image " + std::to_string(index) + ": " + why + "\n";
        return false;
    }
    image->width = b->width;
    image->height = b->height;
    // The decoded bitmap has four bytes a pixel whatever the file's picture had, and texture()
    // later holds these fields against the byte count.
    image->component = 4;
    image->bits = 8;
    image->pixel_type = TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE;
    image->image = std::move(b->pixels);
    return true;
}

// Carries the state of one load: the running totals and the texture cache span all roots, so one
// Loader serves the whole file. It keeps references to both constructor arguments, which must
// outlive it.
class Loader {
public:
    Loader(const tinygltf::Model& m, const GltfLimits& limits) : model_(m), limits_(limits) {}

    // Appends the node's own primitives, then goes down into its children. When it throws, out may
    // already hold some pieces, so the caller has to discard it.
    void node(int index, const Mat& parent, Model& out, int depth) {
        // Also ends the recursion when children form a cycle.
        if (depth > 64) throw std::runtime_error("node hierarchy deeper than 64");
        // Depth alone does not bound the work: if each node lists the next one twice, the
        // twentieth level down is reached 2^20 = 1048576 times.
        if (++visits_ > 100000) throw std::runtime_error("more than 100000 node instances");
        if (index < 0 || static_cast<std::size_t>(index) >= model_.nodes.size()) throw std::runtime_error("node index out of range");
        const tinygltf::Node& n = model_.nodes[static_cast<std::size_t>(index)];
        const Mat world = multiply(parent, localMatrix(n));
        if (n.mesh >= 0) {
            if (static_cast<std::size_t>(n.mesh) >= model_.meshes.size()) throw std::runtime_error("mesh index out of range");
            const tinygltf::Mesh& mesh = model_.meshes[static_cast<std::size_t>(n.mesh)];
            // One piece per primitive, as each has its own material; the pieces of one mesh share
            // a name.
            for (const tinygltf::Primitive& p : mesh.primitives)
                out.pieces.push_back({n.name.empty() ? mesh.name : n.name, primitive(p, world), material(p.material)});
        }
        for (int child : n.children) node(child, world, out, depth + 1);
    }

private:
    // Because the node's transform is baked in, a mesh used by two nodes is built twice and counts
    // twice towards the vertex limit.
    std::shared_ptr<Mesh> primitive(const tinygltf::Primitive& p, const Mat& m) {
        // -1 is tinygltf's mark for a mode left unset, and glTF's default is triangles.
        if (p.mode != TINYGLTF_MODE_TRIANGLES && p.mode != -1) throw std::runtime_error("only triangle primitives are supported");
        auto pos = p.attributes.find("POSITION");
        if (pos == p.attributes.end()) throw std::runtime_error("a primitive without positions");
        View pv = accessorView(model_, pos->second, TINYGLTF_TYPE_VEC3);
        if (pv.componentType != TINYGLTF_COMPONENT_TYPE_FLOAT) throw std::runtime_error("positions must be floats");
        // Added up before any vertex is copied, so an oversized model is refused before its
        // storage grows.
        vertices_ += pv.count;
        if (vertices_ > limits_.maxVertices) throw std::runtime_error("the model has more than " + std::to_string(limits_.maxVertices) + " vertices");
        auto mesh = std::make_shared<Mesh>();
        // Normals transform by the inverse transpose; node transforms here are rotations and
        // scales, so the cofactor matrix serves (it is the inverse transpose up to a factor).
        auto at = [&](int r, int c) { return m[static_cast<std::size_t>(c * 4 + r)]; };
        // The cyclic indices bring the cofactor signs with them. A scale of (2, 1, 1) gives the
        // diagonal (1, 2, 2), which is the inverse transpose (0.5, 1, 1) times the determinant 2;
        // normalizing removes that factor.
        double cof[3][3];
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                cof[r][c] = at((r + 1) % 3, (c + 1) % 3) * at((r + 2) % 3, (c + 2) % 3) -
                            at((r + 1) % 3, (c + 2) % 3) * at((r + 2) % 3, (c + 1) % 3);
        for (std::size_t i = 0; i < pv.count; ++i) {
            double x = component(pv, i, 0), y = component(pv, i, 1), z = component(pv, i, 2);
            double wx = at(0, 0) * x + at(0, 1) * y + at(0, 2) * z + at(0, 3);
            double wy = at(1, 0) * x + at(1, 1) * y + at(1, 2) * z + at(1, 3);
            double wz = at(2, 0) * x + at(2, 1) * y + at(2, 2) * z + at(2, 3);
            if (!std::isfinite(wx) || !std::isfinite(wy) || !std::isfinite(wz)) throw std::runtime_error("a non-finite position");
            // Mirrors x into the engine's axes. Normals are negated in x in the same way below,
            // and the two must stay in step or the lighting would not match the shape.
            mesh->vertices.emplace_back(static_cast<float>(-wx), static_cast<float>(wy), static_cast<float>(wz));
        }
        if (auto nrm = p.attributes.find("NORMAL"); nrm != p.attributes.end()) {
            View nv = accessorView(model_, nrm->second, TINYGLTF_TYPE_VEC3);
            if (nv.count != pv.count || nv.componentType != TINYGLTF_COMPONENT_TYPE_FLOAT)
                throw std::runtime_error("normals do not match the positions");
            for (std::size_t i = 0; i < nv.count; ++i) {
                double x = component(nv, i, 0), y = component(nv, i, 1), z = component(nv, i, 2);
                Vector3 n(static_cast<float>(-(cof[0][0] * x + cof[0][1] * y + cof[0][2] * z)),
                          static_cast<float>(cof[1][0] * x + cof[1][1] * y + cof[1][2] * z),
                          static_cast<float>(cof[2][0] * x + cof[2][1] * y + cof[2][2] * z));
                // Falls back to up so that a NaN or infinity does not get into the mesh.
                mesh->normals.push_back(std::isfinite(n.x) && std::isfinite(n.y) && std::isfinite(n.z) ? n.normalized() : Vector3::up());
            }
        }
        if (auto uv = p.attributes.find("TEXCOORD_0"); uv != p.attributes.end()) {
            // No component type is demanded here: component() takes floats as well as normalized
            // bytes and shorts.
            View tv = accessorView(model_, uv->second, TINYGLTF_TYPE_VEC2);
            if (tv.count != pv.count) throw std::runtime_error("texture coordinates do not match the positions");
            // glTF puts v = 0 at the top of the picture, the engine at the bottom.
            for (std::size_t i = 0; i < tv.count; ++i) {
                float u = component(tv, i, 0), v = component(tv, i, 1);
                mesh->uv.emplace_back(std::isfinite(u) ? u : 0.0f, std::isfinite(v) ? 1.0f - v : 0.0f);
            }
        }
        if (p.indices >= 0) {
            View iv = accessorView(model_, p.indices, TINYGLTF_TYPE_SCALAR);
            for (std::size_t i = 0; i < iv.count; ++i) mesh->triangles.push_back(indexAt(iv, i));
        } else {
            // Without indices, vertices form triangles in file order: 0, 1, 2, then 3, 4, 5.
            for (std::size_t i = 0; i < pv.count; ++i) mesh->triangles.push_back(static_cast<std::uint32_t>(i));
        }
        // Indices come straight from the file, so they are checked before normals are worked out
        // from the triangles.
        if (!mesh->valid()) throw std::runtime_error("a primitive's indices leave its vertices");
        if (mesh->normals.empty()) mesh->RecalculateNormals();
        return mesh;
    }

    // Makes a new Material at each call, though pictures are shared through texture(). A negative
    // index means the primitive names no material and gets the defaults.
    std::shared_ptr<Material> material(int index) {
        auto m = std::make_shared<Material>();
        if (index < 0) return m;
        if (static_cast<std::size_t>(index) >= model_.materials.size()) throw std::runtime_error("material index out of range");
        const tinygltf::Material& g = model_.materials[static_cast<std::size_t>(index)];
        const auto& f = g.pbrMetallicRoughness.baseColorFactor;
        if (f.size() == 4 && finite(f))
            m->color = Color(static_cast<float>(f[0]), static_cast<float>(f[1]), static_cast<float>(f[2]), static_cast<float>(f[3]));
        // Alpha counts only in BLEND mode: a factor alpha of 0.5 on an OPAQUE or MASK material
        // ends as 1.
        if (g.alphaMode != "BLEND") m->color.a = 1.0f;
        const int tex = g.pbrMetallicRoughness.baseColorTexture.index;
        if (tex >= 0) m->mainTexture = texture(tex);
        const auto& e = g.emissiveFactor;
        if (e.size() == 3 && finite(e)) m->emission = Color(static_cast<float>(e[0]), static_cast<float>(e[1]), static_cast<float>(e[2]), 1);
        if (g.extensions.count("KHR_materials_unlit")) m->unlit = true;
        return m;
    }

    // Cached by image rather than by texture index, so glTF textures that use the same picture
    // share one Texture.
    std::shared_ptr<Texture> texture(int index) {
        if (static_cast<std::size_t>(index) >= model_.textures.size()) throw std::runtime_error("texture index out of range");
        const int source = model_.textures[static_cast<std::size_t>(index)].source;
        if (source < 0 || static_cast<std::size_t>(source) >= model_.images.size()) throw std::runtime_error("image index out of range");
        auto& cached = textures_[source];
        if (cached) return cached;
        const tinygltf::Image& img = model_.images[static_cast<std::size_t>(source)];
        const std::size_t pixels = static_cast<std::size_t>(std::max(img.width, 0)) * static_cast<std::size_t>(std::max(img.height, 0));
        // The size test keeps the copy loop inside the source bytes: a 2 x 2 RGB picture must have
        // exactly 12.
        if (pixels == 0 || img.component < 1 || img.component > 4 || img.bits != 8 ||
            img.image.size() != pixels * static_cast<std::size_t>(img.component))
            throw std::runtime_error("image " + img.uri + " is not an 8-bit picture");
        // Grey, grey and alpha, RGB or RGBA, widened to RGBA.
        Bitmap b(img.width, img.height);
        const auto k = static_cast<std::size_t>(img.component);
        // A grey and alpha pixel (200, 128) becomes (200, 200, 200, 128); with one or three
        // components alpha is 255.
        for (std::size_t i = 0; i < pixels; ++i) {
            const unsigned char* src = img.image.data() + i * k;
            std::uint8_t* dst = b.pixels.data() + i * 4;
            dst[0] = src[0];
            dst[1] = k >= 3 ? src[1] : src[0];
            dst[2] = k >= 3 ? src[2] : src[0];
            dst[3] = k == 4 ? src[3] : (k == 2 ? src[1] : 255);
        }
        cached = Texture::create(shrinkToFit(std::move(b), limits_.maxTextureSize));
        return cached;
    }

    const tinygltf::Model& model_;
    const GltfLimits& limits_;
    // Total over the primitives built so far, not the count of the current mesh.
    std::size_t vertices_ = 0;
    std::size_t visits_ = 0;
    std::map<int, std::shared_ptr<Texture>> textures_;
};

}  // namespace

// The first vertex seeds the box, so the default Bounds does not count as part of the model; a
// model without vertices returns that default.
Bounds Model::bounds() const {
    Bounds b;
    bool first = true;
    for (const ModelPiece& p : pieces)
        for (const Vector3& v : p.mesh->vertices) {
            if (first) b = Bounds(v, Vector3::zero());
            else b.Encapsulate(v);
            first = false;
        }
    return b;
}

// Halves until both sides fit, so the result can be well below the limit: 3000 x 1000 with limit
// 1024 goes to 1500 x 500 and then 750 x 250. Halving stops when a side is 1 pixel, since half of
// it would be 0.
Bitmap shrinkToFit(Bitmap image, int maxSize) {
    maxSize = std::max(1, maxSize);
    while ((image.width > maxSize || image.height > maxSize) && image.width >= 2 && image.height >= 2) {
        // Integer division drops the last row or column of an odd size: width 5 gives 2, made from
        // columns 0 to 3.
        Bitmap half(image.width / 2, image.height / 2);
        for (int y = 0; y < half.height; ++y)
            for (int x = 0; x < half.width; ++x)
                for (int c = 0; c < 4; ++c) {
                    auto px = [&](int dx, int dy) {
                        return static_cast<int>(image.pixels[static_cast<std::size_t>(((y * 2 + dy) * image.width + x * 2 + dx) * 4 + c)]);
                    };
                    // Adding 2 rounds to the nearest value: 10, 10, 11 and 11 sum to 42, and 44 /
                    // 4 gives 11 where 42 / 4 would give 10.
                    half.pixels[static_cast<std::size_t>((y * half.width + x) * 4 + c)] =
                        static_cast<std::uint8_t>((px(0, 0) + px(1, 0) + px(0, 1) + px(1, 1) + 2) / 4);
                }
        image = std::move(half);
    }
    return image;
}

// Gives either a whole model or null with the path and reason in *error, which may itself be null.
std::shared_ptr<const Model> loadGltfModel(const std::filesystem::path& path, const GltfLimits& limits, std::string* error) {
    auto fail = [&](const std::string& why) -> std::shared_ptr<const Model> {
        if (error) *error = path.string() + ": " + why;
        return nullptr;
    };
    std::error_code ec;
    // Asked before parsing, so an oversized file is turned away before tinygltf reads it into
    // memory.
    const auto size = std::filesystem::file_size(path, ec);
    if (ec) return fail("cannot be read");
    if (size > 64u * 1024u * 1024u) return fail("is larger than 64 MiB");
    tinygltf::TinyGLTF reader;
    // Set before loading because tinygltf decodes pictures while it parses.
    reader.SetImageLoader(decodeImage, nullptr);
    tinygltf::Model gltf;
    std::string err, warn;
    const bool binary = path.extension() == ".glb";
    const bool ok = binary ? reader.LoadBinaryFromFile(&gltf, &err, &warn, path.string())
                           : reader.LoadASCIIFromFile(&gltf, &err, &warn, path.string());
    if (!ok) return fail(err.empty() ? "is not a glTF file" : err);
    try {
        auto model = std::make_shared<Model>();
        model->name = path.stem().string();
        Loader loader(gltf, limits);
        std::vector<int> roots;
        if (!gltf.scenes.empty()) {
            // A negative defaultScene means the file names none, and the first scene is used.
            const int scene = gltf.defaultScene >= 0 ? gltf.defaultScene : 0;
            if (static_cast<std::size_t>(scene) >= gltf.scenes.size()) return fail("default scene out of range");
            roots = gltf.scenes[static_cast<std::size_t>(scene)].nodes;
        } else {
            for (std::size_t i = 0; i < gltf.nodes.size(); ++i) roots.push_back(static_cast<int>(i));
        }
        for (int r : roots) loader.node(r, identity(), *model, 0);
        if (model->pieces.empty()) return fail("has no meshes");
        return model;
    } catch (const std::exception& e) {
        // A partly filled model is released as the exception leaves the block.
        return fail(e.what());
    }
}

}  // namespace bm
