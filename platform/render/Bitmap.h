#pragma once
// An RGBA8 picture (bitmap) in memory, row 0 at the top (as image files store it). The decoders of outside
// bytes check the dimensions before they allocate, so a hostile header cannot ask for gigabytes.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/math/Color.h"
#include "platform/math/Color32.h"

namespace bm {

struct Bitmap {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // width * height * 4, RGBA

    Bitmap() = default;
    Bitmap(int w, int h, Color32 fill = Color32(0, 0, 0, 255));

    bool empty() const { return width <= 0 || height <= 0; }
    Color32 at(int x, int y) const;  // x from the left, y from the top
    void set(int x, int y, Color32 c);
    void fill(Color32 c);

    // A copy of the pixels in the rectangle (x, y from the top-left); empty when it leaves the image.
    Bitmap crop(int x, int y, int w, int h) const;
    Bitmap flippedVertically() const;

    // PNG bytes with 3 (RGB, alpha dropped) or 4 channels.
    std::vector<std::uint8_t> encodePng(int channels = 4) const;
    // Writes the PNG through a temporary file and a rename, so a reader never sees half a file and
    // an earlier file of the same name is replaced whole. False with the reason in *error.
    bool writePng(const std::filesystem::path& path, int channels = 4, std::string* error = nullptr) const;

    // Decodes PNG or JPEG bytes (other formats are refused). Pictures wider or taller than
    // maxDimension are refused before their pixels are decoded.
    static std::optional<Bitmap> decode(std::span<const std::uint8_t> bytes, int maxDimension, std::string* error = nullptr);
    static std::optional<Bitmap> readFile(const std::filesystem::path& path, int maxDimension, std::string* error = nullptr);
};

// Which of the accepted formats the bytes start like, or "" for none.
std::string imageFormatOf(std::span<const std::uint8_t> bytes);

}  // namespace bm
