#pragma once
// The meshes, materials, textures and sounds of the content, all made in code (nothing is read
// from disk or downloaded). One set per App (App::state), built on first use and shared by every
// object of that App, so thirty players cost one mesh each, not thirty.
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/audio/AudioClip.h"
#include "platform/gui/TextureRef.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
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
    // The material of a named surface ("Concrete", "Wood", "Metal", "Dirt"; others plain grey).
    std::shared_ptr<Material> surface(const std::string& name);
    std::shared_ptr<Material> team(int team);  // 1 cyan, 2 red
    std::shared_ptr<Material> plain(const std::string& key, Color color);
    std::shared_ptr<Material> flash();         // unlit yellow muzzle flash
    // GUI pictures: the blood overlay, the hit marker, the black fade, the name tag's bar, the scope.
    TextureRef guiTexture(const std::string& key);
    // A GUI picture made by `make` on first use and kept for the App's run under `key`.
    TextureRef guiTexture(const std::string& key, const std::function<std::shared_ptr<Texture>()>& make);

    // Sounds: one shot sound per weapon name (seeded from it), the reload click, steps, a GUI click.
    std::shared_ptr<const AudioClip> shot(const std::string& weapon);
    std::shared_ptr<const AudioClip> reload();
    std::shared_ptr<const AudioClip> step();
    std::shared_ptr<const AudioClip> takeIn();

private:
    std::shared_ptr<Mesh> cube_, sphere_, capsule_, quad_;
    std::map<std::string, std::shared_ptr<Material>> materials_;
    std::map<std::string, std::shared_ptr<Texture>> gui_;
    std::map<std::string, std::shared_ptr<const AudioClip>> sounds_;
};

}  // namespace bm::content
