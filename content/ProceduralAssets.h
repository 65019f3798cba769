#pragma once
// The meshes, materials, textures and sounds of the content. Models (glTF 2.0), surface textures
// (PNG) and sounds (Ogg Vorbis) are read from the asset folder that the build's generator fills
// (content/generator): $BRAKMOOR_ASSETS when set, else the build tree's assets/. A hand-made file
// put in place of a generated one is used as it is. When a file is missing or broken the asset is
// made in memory from the same recipe the generator uses, with a warning in the log, so the game
// still looks and sounds the same. One set per App (App::state), built on first use and shared by
// every object of that App, so thirty players cost one mesh each, not thirty. Texture sizes follow
// the quality level at first use.
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/audio/AudioClip.h"
#include "platform/gui/TextureRef.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/GltfModel.h"
#include "platform/render/Texture.h"

namespace bm {
class App;
}

namespace bm::content {

class ProceduralAssets {
public:
    static ProceduralAssets& of(App& app);

    std::shared_ptr<Mesh> cube();                 // 1 x 1 x 1
    std::shared_ptr<Mesh> sphere();               // radius 0.5
    std::shared_ptr<Mesh> capsule();              // radius 0.5, height 2
    std::shared_ptr<Mesh> quad();                 // 1 x 1, facing -Z
    // A checker texture of two colours, `cells` squares a side, 64 pixels square.
    static std::shared_ptr<Texture> checker(Color a, Color b, int cells);
    // The folder the assets are read from.
    static std::filesystem::path assetDirectory();
    // The textured material of a named surface ("Concrete", "Wood", "Metal", "Dirt", "Grass", "Sand",
    // "Water", "Plaster"; others plain grey). Surface textures tile by world position, one repeat
    // every few metres, whatever the size of the box they cover.
    std::shared_ptr<Material> surface(const std::string& name);
    // A tiling texture of models/ and surfaces by its file name ("concrete", ...), at the quality
    // level's texture size.
    std::shared_ptr<Texture> tilingTexture(const std::string& name);
    // A prop model by name ("crate", "barrel", ...): models/<name>.gltf, or its recipe. Null for a
    // name that has neither.
    std::shared_ptr<const Model> model(const std::string& name);
    std::shared_ptr<Material> team(int team);  // 1 cyan, 2 red
    std::shared_ptr<Material> plain(const std::string& key, Color color);
    std::shared_ptr<Material> flash();         // unlit yellow muzzle flash
    std::shared_ptr<Material> tracer();        // unlit, slightly see-through streak of a shot
    // GUI pictures: the blood overlay, the hit marker, the black fade, the name tag's bar, the scope.
    TextureRef guiTexture(const std::string& key);
    // A GUI picture made by `make` on first use and kept for the App's run under `key`.
    TextureRef guiTexture(const std::string& key, const std::function<std::shared_ptr<Texture>()>& make);

    // A sound by its event name (sounds/<event>.ogg, e.g. "step/metal", "ui/click", "explosion",
    // "music/menu", "ambience/sea"), or null for an event without file or recipe.
    std::shared_ptr<const AudioClip> sound(const std::string& event);
    // The sounds the templates ask for: each weapon's shot, the magazine going in, a footstep on
    // concrete and the weapon being drawn.
    std::shared_ptr<const AudioClip> shot(const std::string& weapon);
    std::shared_ptr<const AudioClip> reload();
    std::shared_ptr<const AudioClip> step();
    std::shared_ptr<const AudioClip> takeIn();

private:
    std::shared_ptr<Mesh> cube_, sphere_, capsule_, quad_;
    std::map<std::string, std::shared_ptr<Material>> materials_;
    std::map<std::string, std::shared_ptr<Texture>> gui_;
    std::map<std::string, std::shared_ptr<const AudioClip>> sounds_;
    std::map<std::string, std::shared_ptr<const Model>> models_;
    std::map<std::string, std::shared_ptr<Texture>> tiling_;
    App* app_ = nullptr;
};

}  // namespace bm::content
