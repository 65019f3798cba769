#include "content/ProceduralAssets.h"

#include <functional>

#include "platform/audio/ClipGenerator.h"
#include "platform/core/App.h"
#include "platform/render/Bitmap.h"

namespace bm::content {

ProceduralAssets& ProceduralAssets::of(App& app) { return app.state<ProceduralAssets>(); }

std::shared_ptr<Mesh> ProceduralAssets::cube() {
    if (!cube_) cube_ = Mesh::Box(Vector3::one());
    return cube_;
}

std::shared_ptr<Mesh> ProceduralAssets::sphere() {
    if (!sphere_) sphere_ = Mesh::Sphere(0.5f, 12, 8);
    return sphere_;
}

std::shared_ptr<Mesh> ProceduralAssets::capsule() {
    if (!capsule_) capsule_ = Mesh::Capsule(0.5f, 2.0f, 12, 4);
    return capsule_;
}

std::shared_ptr<Mesh> ProceduralAssets::quad() {
    if (!quad_) quad_ = Mesh::Quad(1, 1);
    return quad_;
}

std::shared_ptr<Texture> ProceduralAssets::checker(Color a, Color b, int cells) {
    constexpr int kSize = 64;
    Bitmap image(kSize, kSize);
    const int cell = kSize / (cells > 0 ? cells : 1);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) image.set(x, y, Color32(((x / cell + y / cell) % 2) ? a : b));
    return Texture::create(std::move(image));
}

std::shared_ptr<Material> ProceduralAssets::surface(const std::string& name) {
    auto it = materials_.find("surface:" + name);
    if (it != materials_.end()) return it->second;
    std::shared_ptr<Material> m;
    if (name == "Concrete") m = Material::make(Color::white(), checker({0.62f, 0.62f, 0.6f, 1}, {0.55f, 0.55f, 0.53f, 1}, 4));
    else if (name == "Wood") m = Material::make(Color::white(), checker({0.55f, 0.38f, 0.2f, 1}, {0.47f, 0.31f, 0.16f, 1}, 8));
    else if (name == "Metal") m = Material::make(Color::white(), checker({0.45f, 0.5f, 0.55f, 1}, {0.4f, 0.44f, 0.5f, 1}, 2));
    else if (name == "Dirt") m = Material::make(Color::white(), checker({0.45f, 0.36f, 0.25f, 1}, {0.4f, 0.33f, 0.22f, 1}, 16));
    else m = Material::make(Color::grey());
    materials_["surface:" + name] = m;
    return m;
}

std::shared_ptr<Material> ProceduralAssets::team(int team) {
    return team == 2 ? plain("team2", Color::red()) : plain("team1", Color::cyan());
}

std::shared_ptr<Material> ProceduralAssets::plain(const std::string& key, Color color) {
    auto& m = materials_["plain:" + key];
    if (!m) m = Material::make(color);
    return m;
}

std::shared_ptr<Material> ProceduralAssets::flash() {
    auto& m = materials_["flash"];
    if (!m) {
        m = Material::make(Color::yellow());
        m->unlit = true;
        m->emission = Color::yellow();
    }
    return m;
}

TextureRef ProceduralAssets::guiTexture(const std::string& key) {
    auto& t = gui_[key];
    if (!t) {
        if (key == "blood") t = Texture::create(64, 64, Color(0.6f, 0, 0, 0.5f));
        else if (key == "hitmark") t = checker(Color::white(), Color::clear(), 3);
        else if (key == "black") t = Texture::create(8, 8, Color::black());
        else if (key == "hpline") t = Texture::create(4, 4, Color::white());
        else if (key == "scope") t = checker(Color::black(), Color::clear(), 1);
        else if (key == "crosshair") t = Texture::create(4, 4, Color::white());
        else if (key.rfind("preview:", 0) == 0) {
            // A map preview whose colours follow the map's name, so the list tells maps apart.
            const auto h = std::hash<std::string>{}(key);
            const float a = 0.25f + 0.5f * static_cast<float>(h % 97) / 97.0f;
            const float b = 0.25f + 0.5f * static_cast<float>((h / 97) % 89) / 89.0f;
            t = checker(Color(a, b, 0.3f, 1), Color(0.2f, a, b, 1), 4);
        } else t = Texture::create(8, 8, Color::magenta());
    }
    return t->ref();
}

TextureRef ProceduralAssets::guiTexture(const std::string& key, const std::function<std::shared_ptr<Texture>()>& make) {
    auto& t = gui_["made:" + key];
    if (!t) t = make();
    return t ? t->ref() : TextureRef{};
}

std::shared_ptr<const AudioClip> ProceduralAssets::shot(const std::string& weapon) {
    auto& s = sounds_["shot:" + weapon];
    if (!s) s = ClipGenerator::shot(static_cast<std::uint32_t>(std::hash<std::string>{}(weapon)));
    return s;
}

std::shared_ptr<const AudioClip> ProceduralAssets::reload() {
    auto& s = sounds_["reload"];
    if (!s) s = ClipGenerator::tone(660, 0.08f, 0.3f);
    return s;
}

std::shared_ptr<const AudioClip> ProceduralAssets::step() {
    auto& s = sounds_["step"];
    if (!s) s = ClipGenerator::step(7);
    return s;
}

std::shared_ptr<const AudioClip> ProceduralAssets::takeIn() {
    auto& s = sounds_["takein"];
    if (!s) s = ClipGenerator::click();
    return s;
}

}  // namespace bm::content
