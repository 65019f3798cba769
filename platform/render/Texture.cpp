/*
 * Keeps a texture's pixels in a Bitmap and a process-wide registry that turns an id back into its
 * live texture. Both create overloads end in the Bitmap one, which registers a weak reference
 * under a fresh id, and the destructor removes the entry. The mutex guards the registry's map, not
 * the pixels of a texture.
 */
#include "platform/render/Texture.h"

#include <atomic>
#include <cmath>
#include <mutex>
#include <unordered_map>

namespace bm {
namespace {

struct Registry {
    std::mutex mutex;
    std::unordered_map<std::uint32_t, std::weak_ptr<Texture>> textures;
};

Registry& registry() {
    static Registry r;
    return r;
}

std::atomic<std::uint32_t> nextId{1};

}  // namespace

Texture::Texture(Bitmap image) : id_(nextId.fetch_add(1)), image_(std::move(image)) {}

Texture::~Texture() {
    std::lock_guard lock(registry().mutex);
    registry().textures.erase(id_);
}

std::shared_ptr<Texture> Texture::create(Bitmap image) {
    // An empty picture becomes one white pixel, so a new texture has something to sample.
    if (image.empty()) image = Bitmap(1, 1, Color32(255, 255, 255, 255));
    std::shared_ptr<Texture> t(new Texture(std::move(image)));
    // Declared after `t`, so if the insertion throws, the mutex is released before the destructor
    // of `t` locks it again.
    std::lock_guard lock(registry().mutex);
    registry().textures[t->id_] = t;
    return t;
}

std::shared_ptr<Texture> Texture::create(int width, int height, Color fill) {
    return create(Bitmap(width, height, Color32(fill)));
}

std::shared_ptr<Texture> Texture::find(std::uint32_t id) {
    std::lock_guard lock(registry().mutex);
    auto it = registry().textures.find(id);
    // lock() gives null when the last owner has gone but the destructor has not yet erased the
    // entry.
    return it == registry().textures.end() ? nullptr : it->second.lock();
}

const std::shared_ptr<Texture>& Texture::white() {
    // create builds the registry before this static is complete, so at exit the registry is
    // destroyed after it.
    static const std::shared_ptr<Texture> w = create(1, 1, Color::white());
    return w;
}

Color Texture::GetPixel(int x, int y) const {
    // Flips the row: in a texture 4 high, y 0 reads stored row 3.
    Color32 c = image_.at(x, image_.height - 1 - y);
    return Color(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);
}

void Texture::SetPixel(int x, int y, Color c) { image_.set(x, image_.height - 1 - y, Color32(c)); }

void Texture::SetPixels(const Bitmap& image) {
    if (!image.empty()) image_ = image;
}

// Rounds to whole pixels first. In a texture 64 high, y 0 with height 16 crops from stored row 48.
std::shared_ptr<Texture> Texture::copyRegion(Rect rect) const {
    const int x = static_cast<int>(std::lround(rect.x));
    const int y = static_cast<int>(std::lround(rect.y));
    const int w = static_cast<int>(std::lround(rect.width));
    const int h = static_cast<int>(std::lround(rect.height));
    if (w <= 0 || h <= 0 || x < 0 || y < 0 || x + w > image_.width || y + h > image_.height) return nullptr;
    // Engine rectangles count rows from the bottom; the stored image counts them from the top.
    Bitmap part = image_.crop(x, image_.height - y - h, w, h);
    if (part.empty()) return nullptr;
    auto t = create(std::move(part));
    t->filterMode = filterMode;
    t->wrapMode = TextureWrapMode::Clamp;
    return t;
}

}  // namespace bm
