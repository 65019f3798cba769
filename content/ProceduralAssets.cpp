/*
 * Hands out the content's textures, models, meshes, materials and sounds by name, making them on
 * first use and sharing them through the caches of one object per App. Tiling textures, models and
 * sounds are looked for as files under assetDirectory() first; if loading fails, a recipe in code
 * makes them and a warning is logged. Materials draw on the tiling textures, and the named sounds
 * and shots go through sound(). Because results are shared, changing a returned material or mesh
 * shows wherever it is used.
 */
#include "content/ProceduralAssets.h"

#include <cstdlib>
#include <functional>

#include "content/ContentData.h"
#include "content/MapDefinition.h"
#include "content/MenuPictures.h"
#include "content/generator/ArtRecipes.h"
#include "content/generator/SoundRecipes.h"
#include "content/generator/Synth.h"
#include "platform/audio/ClipGenerator.h"
#include "platform/audio/OggClip.h"
#include "platform/core/App.h"
#include "platform/render/Bitmap.h"
#include "platform/render/QualitySettings.h"

namespace bm::content {

// Sets app_ on each access, as the state object does not get it otherwise here. Without it the
// methods below fall back to 256-pixel textures and log nothing.
ProceduralAssets& ProceduralAssets::of(App& app) {
    ProceduralAssets& a = app.state<ProceduralAssets>();
    a.app_ = &app;
    return a;
}

// A non-empty environment variable wins and is not checked for existence, nor is the installed
// path at the end.
std::filesystem::path ProceduralAssets::assetDirectory() {
    if (const char* dir = std::getenv("BRAKMOOR_ASSETS"); dir && *dir) return dir;
    // The build tree's assets while it exists, else the installed ones.
    std::error_code ec;
    // The error_code form does not throw: a path that cannot be examined counts as no directory
    // and the installed assets are used.
    if (std::filesystem::is_directory(BM_ASSET_DIR, ec)) return BM_ASSET_DIR;
    return BM_INSTALLED_ASSET_DIR;
}

namespace {

// Surface tags and the tiling textures they show, with how many metres one repeat covers.
struct SurfaceLook {
    const char* tag;
    const char* texture;
    float metres;
};
constexpr SurfaceLook kSurfaces[] = {
    {"Concrete", "concrete", 4}, {"Wood", "wood", 2},   {"Metal", "metal", 3},   {"Dirt", "dirt", 4},
    {"Grass", "grass", 4},       {"Sand", "sand", 5},   {"Water", "water", 6},   {"Plaster", "plaster", 3},
};

}  // namespace

std::shared_ptr<Texture> ProceduralAssets::tilingTexture(const std::string& name) {
    const int size = app_ ? QualitySettings::current(*app_).textureSize : 256;
    // The size is part of the key, as in "wood@512", so after a change of quality the next request
    // builds a texture of the new size instead of returning the old one. `t` refers to the cache
    // slot, so assigning it stores the result.
    auto& t = tiling_[name + "@" + std::to_string(size)];
    if (t) return t;
    const auto path = assetDirectory() / "textures" / (name + ".png");
    std::string error;
    if (auto image = Bitmap::readFile(path, 4096, &error)) {
        t = Texture::create(shrinkToFit(std::move(*image), size));
    } else {
        // The recipe is held to 16 to 1024 pixels, so a setting of 2048 still makes 1024.
        Bitmap made = art::makeTexture(name, std::min(1024, std::max(16, size)));
        // With neither file nor recipe the slot stays empty, the caller gets null and the next
        // request tries again.
        if (made.empty()) return nullptr;
        if (app_) app_->log().warning("texture " + name + " made from its recipe: " + error);
        t = Texture::create(std::move(made));
    }
    return t;
}

std::shared_ptr<const Model> ProceduralAssets::model(const std::string& name) {
    // Keyed by name alone, unlike the tiling textures: a model already loaded keeps the texture
    // size that applied at its first request.
    auto& m = models_[name];
    if (m) return m;
    GltfLimits limits;
    limits.maxTextureSize = app_ ? QualitySettings::current(*app_).textureSize : 256;
    std::string error;
    m = loadGltfModel(assetDirectory() / "models" / (name + ".gltf"), limits, &error);
    if (m) return m;
    art::ModelRecipe recipe = art::makeModel(name);
    // A recipe without parts means the name is unknown. The slot stays empty, so each further
    // request looks again and logs again.
    if (recipe.parts.empty()) {
        if (app_) app_->log().warning("no model " + name + ": " + error);
        return nullptr;
    }
    if (app_) app_->log().warning("model " + name + " made from its recipe: " + error);
    auto made = std::make_shared<Model>();
    made->name = name;
    for (const art::ModelPart& p : recipe.parts) {
        // A part that names no texture gets its colour alone.
        auto material = Material::make(p.material.color, p.material.texture.empty() ? nullptr : tilingTexture(p.material.texture));
        made->pieces.push_back({p.name, p.mesh, material});
    }
    // The cache holds models as const, so the pieces are filled in through `made` before it is
    // stored.
    m = made;
    return m;
}

std::shared_ptr<Mesh> ProceduralAssets::cube() {
    // Built on first use and then shared, as are the sphere, capsule and quad below.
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
    // Integer division may leave a remainder: 3 cells give 21 pixels each, and the last pixel
    // column and row start a fourth. A count of 0 or less is taken as 1.
    const int cell = kSize / (cells > 0 ? cells : 1);
    // Cells whose column and row add up to an even number take `b`, so the corner at (0, 0) does.
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) image.set(x, y, Color32(((x / cell + y / cell) % 2) ? a : b));
    return Texture::create(std::move(image));
}

// The "surface:" prefix keeps these apart from the "plain:" materials in the same map, so a
// surface and a plain key may share a name.
std::shared_ptr<Material> ProceduralAssets::surface(const std::string& name) {
    auto it = materials_.find("surface:" + name);
    if (it != materials_.end()) return it->second;
    std::shared_ptr<Material> m;
    for (const SurfaceLook& look : kSurfaces) {
        if (name != look.tag) continue;
        m = Material::make(Color::white(), tilingTexture(look.texture));
        // The table gives metres per repeat, the material wants repeats per metre: concrete at 4
        // metres becomes 0.25.
        m->worldTiling = 1.0f / look.metres;
        if (name == "Water") {
            m->color = Color(0.85f, 0.95f, 1.0f, 0.82f);
            m->emission = Color(0.02f, 0.05f, 0.08f, 1);
        }
    }
    // A tag missing from the table gets plain grey, which is cached under that tag as well.
    if (!m) m = Material::make(Color::grey());
    materials_["surface:" + name] = m;
    return m;
}

// Only 2 selects red; any other number gets team 1's cyan.
std::shared_ptr<Material> ProceduralAssets::team(int team) {
    return team == 2 ? plain("team2", Color::red()) : plain("team1", Color::cyan());
}

// The key alone identifies the material: a later call with the same key and another colour returns
// the first one unchanged.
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

std::shared_ptr<Material> ProceduralAssets::tracer() {
    auto& m = materials_["tracer"];
    if (!m) {
        m = Material::make(Color(1, 0.85f, 0.55f, 0.85f));
        m->unlit = true;
        m->emission = Color(1, 0.8f, 0.4f, 1);
    }
    return m;
}

// Unknown keys end in magenta, which stands out on screen, so each branch leaves a texture for
// ref() below.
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
            // The lobby's map preview: the map's plan seen from above.
            const std::string name = key.substr(8);
            // The name is what follows the eight characters of "preview:". Map names are unique,
            // so at most one plan is drawn; an unknown name leaves `t` empty for the grey below.
            for (const MapDefinition& m : builtInMaps())
                if (m.name == name) t = pictures::mapPlan(m);
            if (!t) t = Texture::create(8, 8, Color::grey());
        } else t = Texture::create(8, 8, Color::magenta());
    }
    return t->ref();
}

// `make` runs only while nothing is cached under the key; if it returns null, the caller gets an
// empty reference and the next call runs it again. The "made:" prefix keeps callers' keys clear of
// the built-in ones above.
TextureRef ProceduralAssets::guiTexture(const std::string& key, const std::function<std::shared_ptr<Texture>()>& make) {
    auto& t = gui_["made:" + key];
    if (!t) t = make();
    return t ? t->ref() : TextureRef{};
}

namespace {
// The weapons data is parsed once per process; sound() passes the list to the recipes and shot()
// looks names up in it.
const std::vector<art::WeaponSound>& shippedWeapons() {
    static const std::vector<art::WeaponSound> weapons = art::weaponSoundsOf(std::string(weaponsJson()));
    return weapons;
}
}  // namespace

std::shared_ptr<const AudioClip> ProceduralAssets::sound(const std::string& event) {
    // An entry counts as known even when it is null. The slot is created before anything can fail,
    // so a refused or missing sound is looked for and logged once, then answered with null from
    // here.
    if (auto known = sounds_.find(event); known != sounds_.end()) return known->second;
    auto& s = sounds_[event];
    // Event names are paths below sounds/: refuse anything that could leave the folder.
    if (event.empty() || event.find("..") != std::string::npos || event.front() == '/') return nullptr;
    std::string error;
    s = loadOggClip(assetDirectory() / "sounds" / (event + ".ogg"), 600.0f, &error);
    if (s) return s;
    // Reached only when no file could be loaded; an empty result means there is no recipe for the
    // event either.
    std::vector<float> samples = art::makeSound(event, shippedWeapons());
    if (samples.empty()) {
        if (app_) app_->log().warning("no sound " + event + ": " + error);
        return nullptr;
    }
    if (app_) app_->log().warning("sound " + event + " made from its recipe: " + error);
    s = AudioClip::Create(event, std::move(samples), 1, art::kSoundRate);
    return s;
}

std::shared_ptr<const AudioClip> ProceduralAssets::shot(const std::string& weapon) {
    // Weapons of kind "KNIFE" share the one "knife" event; the others each have their own below
    // "shot/".
    for (const art::WeaponSound& w : shippedWeapons())
        if (w.name == weapon) return sound(w.kind == "KNIFE" ? "knife" : "shot/" + weapon);
    // A weapon the data does not name (a test's own) still gets a shot of its own.
    auto& s = sounds_["shot-seeded:" + weapon];
    // The seed is the hash of the name, so within a run the same name gives the same seed, and the
    // clip is kept after the first call.
    if (!s) s = ClipGenerator::shot(static_cast<std::uint32_t>(std::hash<std::string>{}(weapon)));
    return s;
}

// This and the two below are fixed events of sound(), so they share its cache and can be null as
// well.
std::shared_ptr<const AudioClip> ProceduralAssets::reload() { return sound("reload/magin"); }

std::shared_ptr<const AudioClip> ProceduralAssets::step() { return sound("step/concrete"); }

std::shared_ptr<const AudioClip> ProceduralAssets::takeIn() { return sound("takein"); }

}  // namespace bm::content
