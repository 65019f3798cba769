#pragma once
// Models read from glTF 2.0 files (.gltf with its buffers and images, or .glb): every mesh
// primitive of the default scene becomes one piece, with its node transforms applied, its material's
// base colour and base-colour texture. glTF is right-handed; the engine is left-handed (x right), so
// x is mirrored on the way in, which also turns glTF's counter-clockwise front faces into the
// engine's clockwise ones. Files are outside input: every index, count and offset is checked
// against the buffers before it is used, and oversized models or pictures are refused.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/math/Bounds.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"

namespace bm {

struct ModelPiece {
    std::string name;  // the node's name, or the mesh's
    std::shared_ptr<Mesh> mesh;
    std::shared_ptr<Material> material;
};

struct Model {
    std::string name;
    std::vector<ModelPiece> pieces;
    Bounds bounds() const;  // around every piece, in the model's space
};

struct GltfLimits {
    std::size_t maxVertices = 500000;  // over all pieces
    int maxTextureSize = 1024;         // larger pictures are halved until they fit
};

// The model of a file, or null with the reason in *error.
std::shared_ptr<const Model> loadGltfModel(const std::filesystem::path& path, const GltfLimits& limits = {},
                                           std::string* error = nullptr);

// Halves a picture (box filter) until neither side exceeds maxSize.
Bitmap shrinkToFit(Bitmap image, int maxSize);

}  // namespace bm
