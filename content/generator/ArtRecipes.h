#pragma once
// The recipes of the game's models and textures. Models are low-poly props built from flat-shaded
// pieces, each piece with a material of the shared palette and, where the surface shows grain, one
// of the tiling textures; textures are seamless procedural pictures (concrete, metal, wood, water,
// grass, sand, ...). The same name always gives the same model or pixels.
#include <memory>
#include <string>
#include <vector>

#include "platform/math/Color.h"
#include "platform/render/Bitmap.h"
#include "platform/render/Mesh.h"

namespace bm::art {

struct PartMaterial {
    std::string name;
    Color color = Color::white();
    std::string texture;  // a texture recipe's name, or empty
    float metallic = 0;
    float roughness = 0.8f;
};

struct ModelPart {
    std::string name;
    PartMaterial material;
    std::shared_ptr<Mesh> mesh;  // local space of the model: y up, the foot at y = 0
};

struct ModelRecipe {
    std::string name;
    std::vector<ModelPart> parts;
};

// The props of the maps: "crate", "barrel", "sandbags", "container", "barrier", "pallet".
const std::vector<std::string>& modelNames();
// The model of a name (no parts for an unknown name).
ModelRecipe makeModel(const std::string& name);

// The tiling textures: "concrete", "metal", "wood", "water", "grass", "sand", "dirt", "plaster".
const std::vector<std::string>& textureNames();
// The texture of a name at `size` x `size` pixels (a power of two from 16 to 1024); empty for an
// unknown name.
Bitmap makeTexture(const std::string& name, int size);

// Builders the recipes share (and tests use): a box, and a prism of `sides` faces around y.
void appendBox(Mesh& mesh, Vector3 centre, Vector3 size, float uvScale = 1.0f);
void appendPrism(Mesh& mesh, Vector3 foot, float radius, float height, int sides, float uvScale = 1.0f);

}  // namespace bm::art
