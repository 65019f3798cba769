#pragma once
// Writes the recipes as the files the game reads: models as glTF 2.0 (.gltf with the buffer
// embedded, textures referenced by relative path), textures as PNG and sounds as Ogg Vorbis.
// Writers replace a file only when its bytes change, so a rebuild leaves unchanged files (and
// their times) alone; the Vorbis encoding, the slow part, is kept in a cache keyed by the samples.
#include <filesystem>
#include <string>
#include <vector>

#include "content/generator/ArtRecipes.h"

namespace bm::art {

// The glTF text of a model; texture images are referenced as "<textureDir>/<name>.png".
std::string gltfOf(const ModelRecipe& model, const std::string& textureDir);
// Ogg Vorbis bytes of mono samples at `rate` (quality 0..1 as libvorbis counts it).
std::vector<unsigned char> encodeVorbis(const std::vector<float>& samples, int rate, float quality, std::string* error);

// Writes `bytes` to `path` (through a temporary file and a rename) unless it already holds them.
// Returns true when the file was written.
bool writeIfChanged(const std::filesystem::path& path, const std::vector<unsigned char>& bytes);

// A 64-bit FNV-1a digest, as 16 hex digits.
std::string digestOf(const void* data, std::size_t size, const std::string& salt);

}  // namespace bm::art
