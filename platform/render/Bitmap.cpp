/*
 * Holds RGBA pixels in one tightly packed array and moves them to and from PNG and JPEG bytes
 * through stb. Reading goes from file to bytes to decode, which checks signature, length and
 * dimensions before it unpacks pixels. Writing goes through encodePng, whose empty result writePng
 * reports as an error. Pixel access outside the picture is tolerated: reads give transparent black
 * and writes are ignored.
 */
#include "platform/render/Bitmap.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#include <stb/stb_image.h>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image_write.h>

namespace bm {

// Negative sizes become 0. The sizes are widened before they are multiplied, so the byte count is
// not computed in int.
Bitmap::Bitmap(int w, int h, Color32 c) : width(w > 0 ? w : 0), height(h > 0 ? h : 0) {
    pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    fill(c);
}

Color32 Bitmap::at(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return Color32(0, 0, 0, 0);
    // Four bytes per pixel, row by row: in a picture 10 wide, (3, 2) starts at byte (2 * 10 + 3) *
    // 4 = 92.
    const std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * width + x) * 4];
    return Color32(p[0], p[1], p[2], p[3]);
}

void Bitmap::set(int x, int y, Color32 c) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * width + x) * 4];
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
    p[3] = c.a;
}

void Bitmap::fill(Color32 c) {
    // Testing i + 3 rather than subtracting from size() keeps the unsigned arithmetic from
    // wrapping when there are no pixels.
    for (std::size_t i = 0; i + 3 < pixels.size(); i += 4) {
        pixels[i] = c.r;
        pixels[i + 1] = c.g;
        pixels[i + 2] = c.b;
        pixels[i + 3] = c.a;
    }
}

Bitmap Bitmap::crop(int x, int y, int w, int h) const {
    if (w <= 0 || h <= 0 || x < 0 || y < 0 || x + w > width || y + h > height) return {};
    Bitmap out(w, h);
    // Source rows are `width` pixels apart but output rows only w, so each row is copied on its
    // own.
    for (int row = 0; row < h; ++row)
        std::memcpy(&out.pixels[static_cast<std::size_t>(row) * w * 4],
                    &pixels[(static_cast<std::size_t>(y + row) * width + x) * 4], static_cast<std::size_t>(w) * 4);
    return out;
}

Bitmap Bitmap::flippedVertically() const {
    // The copy supplies the size and the storage; each row is then overwritten from the untouched
    // source, so no swap buffer is needed.
    Bitmap out = *this;
    const std::size_t stride = static_cast<std::size_t>(width) * 4;
    for (int row = 0; row < height; ++row)
        std::memcpy(&out.pixels[static_cast<std::size_t>(row) * stride],
                    &pixels[static_cast<std::size_t>(height - 1 - row) * stride], stride);
    return out;
}

namespace {
// Callback for stb_image_write, which may deliver the file in several pieces; context is the
// output vector, so pieces must be appended, not assigned.
void appendBytes(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(context);
    auto* bytes = static_cast<std::uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}
}  // namespace

std::vector<std::uint8_t> Bitmap::encodePng(int channels) const {
    std::vector<std::uint8_t> out;
    if (empty()) return out;
    // Only 3 selects the packed RGB copy; any other value writes all four channels. The last
    // argument to stb is the row length in bytes, so it changes with the channel count.
    if (channels == 3) {
        std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * 3);
        for (std::size_t i = 0, j = 0; i < pixels.size(); i += 4, j += 3) {
            rgb[j] = pixels[i];
            rgb[j + 1] = pixels[i + 1];
            rgb[j + 2] = pixels[i + 2];
        }
        stbi_write_png_to_func(appendBytes, &out, width, height, 3, rgb.data(), width * 3);
    } else {
        stbi_write_png_to_func(appendBytes, &out, width, height, 4, pixels.data(), width * 4);
    }
    return out;
}

bool Bitmap::writePng(const std::filesystem::path& path, int channels, std::string* error) const {
    std::vector<std::uint8_t> bytes = encodePng(channels);
    if (bytes.empty()) {
        if (error) *error = "nothing to encode";
        return false;
    }
    std::filesystem::path tmp = path;
    // Appends to the file name itself, so a.png becomes a.png.part in the same directory and the
    // rename stays within it.
    tmp += ".part";
    {
        // The enclosing block closes the stream before the rename, so buffered bytes are written
        // out first.
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out) {
            if (error) *error = "cannot write " + tmp.string();
            return false;
        }
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            if (error) *error = "cannot write " + tmp.string();
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(tmp, path, ec);
    if (ec) {
        // ec is reused here, which loses the rename's code; the message below is built from the
        // path alone.
        std::filesystem::remove(tmp, ec);
        if (error) *error = "cannot replace " + path.string();
        return false;
    }
    return true;
}

// Looks only at the leading signature, so a match does not mean that the rest of the picture can
// be decoded.
std::string imageFormatOf(std::span<const std::uint8_t> b) {
    static const std::uint8_t png[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (b.size() >= 8 && std::memcmp(b.data(), png, 8) == 0) return "png";
    if (b.size() >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF) return "jpeg";
    return "";
}

std::optional<Bitmap> Bitmap::decode(std::span<const std::uint8_t> bytes, int maxDimension, std::string* error) {
    auto fail = [&](std::string why) -> std::optional<Bitmap> {
        if (error) *error = std::move(why);
        return std::nullopt;
    };
    if (imageFormatOf(bytes).empty()) return fail("not a PNG or JPEG picture");
    // stb takes the length as an int, so a larger buffer has to be refused before the cast below.
    if (bytes.size() > static_cast<std::size_t>(INT32_MAX)) return fail("picture too large");
    int w = 0, h = 0, comp = 0;
    const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
    const int len = static_cast<int>(bytes.size());
    // Reads the dimensions without decoding pixels, which lets the limit be applied before the
    // large allocation.
    if (!stbi_info_from_memory(data, len, &w, &h, &comp)) return fail(std::string("unreadable picture: ") + stbi_failure_reason());
    if (w <= 0 || h <= 0) return fail("picture has no pixels");
    if (w > maxDimension || h > maxDimension)
        return fail("picture of " + std::to_string(w) + " x " + std::to_string(h) + " exceeds the limit of " +
                    std::to_string(maxDimension));
    // The final 4 asks stb for RGBA whatever the file holds; comp still receives the file's own
    // channel count.
    stbi_uc* decoded = stbi_load_from_memory(data, len, &w, &h, &comp, 4);
    if (!decoded) return fail(std::string("unreadable picture: ") + stbi_failure_reason());
    Bitmap img;
    img.width = w;
    img.height = h;
    // The pixels are copied into the vector because stb owns its buffer, which must go back
    // through stbi_image_free.
    img.pixels.assign(decoded, decoded + static_cast<std::size_t>(w) * h * 4);
    stbi_image_free(decoded);
    return img;
}

std::optional<Bitmap> Bitmap::readFile(const std::filesystem::path& path, int maxDimension, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error) *error = "cannot open " + path.string();
        return std::nullopt;
    }
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return decode(bytes, maxDimension, error);
}

}  // namespace bm
