#pragma once
// The looks of the skinnable weapons, made in code: per weapon of the skin table one texture list
// (entry 0 the default gunmetal look, entry n the skin that the table's rows store as number n),
// and the skin applier set up on a weapon set. The textures are built once per App and shared by
// every player of it.
//
// The first-person view models show the skins of the local profile's worn-skin keys. Other
// players see them on the third-person weapons through the player property "WeaponSkins"
// (SharedWeaponSkins), never through their own profile.
#include <vector>
#include <map>
#include <optional>
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Value.h"
#include "platform/render/Material.h"
#include "profile/SkinGameData.h"
#include "profile/SkinTable.h"

namespace bm {
class App;
class GameObject;
class MeshRenderer;
class SkinApplier;
}  // namespace bm

namespace bm::content {

class WeaponSkins {
public:
    static WeaponSkins& of(App& app);
    WeaponSkins();

    // The position of a weapon name ("AK47", "DEAGLE") in SkinTable::weapons(), or -1.
    static int skinnableIndex(const std::string& weaponName);
    // How many textures weapon `index` needs: one more than the largest skin number of its rows.
    static std::size_t skinsNeeded(std::size_t index);
    // The skin's name that stores number `skin` for weapon `index` ("Lion" for AK47 4), or
    // "Default" for 0 and for a number no row stores.
    static std::string skinName(std::size_t index, int skin);

    // The texture list of weapon `index`; at least skinsNeeded(index) entries.
    const SkinGameData::Textures& textures(std::size_t index);
    // A material for a skinnable weapon's body: white, so the texture alone gives the colour.
    std::shared_ptr<Material> defaultMaterial(std::size_t index);
    // Puts every list into `data`.
    void fill(SkinGameData& data);

private:
    std::vector<SkinGameData::Textures> lists_;  // one per skinnable weapon
};

// Adds SkinGameData (filled) and SkinApplier to `weaponSet`; `bodies` maps a skinnable weapon's
// index to the renderer of its body.
SkinApplier& addSkinApplier(App& app, GameObject& weaponSet, const std::map<std::size_t, MeshRenderer*>& bodies);

// On the player object. The owner's copy publishes the skins its player wears as the player
// property "WeaponSkins" whenever they change (the item names, "AK47 | Lion", of the worn skins,
// ";" between; the default look is left out). Every other copy shows the skins its owner
// published on the third-person weapons. What a peer publishes is believed only as far as it
// names skins of the table: a value that is not a short text, a name no skin row has, or a second
// skin for one weapon is refused (counted by the Network, once per value) and that weapon keeps
// its default look.
class SharedWeaponSkins : public Component {
public:
    // The longest value believed: every skinnable weapon's longest item name, with room to spare.
    static constexpr std::size_t kMaxTextLength = 1024;

    // The worn skins (skin numbers in skin table order) as the property's text.
    static std::string encode(const std::vector<int>& skins);
    struct Decoded {
        std::vector<int> skins;            // in skin table order, 0 for the default look
        std::vector<std::string> refused;  // why each refused part was refused
    };
    static Decoded decode(const Value& published);

    // The owner's skin applier, whose numbers of this frame are published.
    Ref<SkinApplier> worn;
    // The third-person weapons' body renderers, in skin table order (null where none).
    std::vector<Ref<MeshRenderer>> models;

    SharedWeaponSkins() : models(SkinTable::weapons().size()) {}
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnPlayerPropertiesChanged(PlayerRef player);

private:
    bool remoteCopy() const;
    void show();
    std::vector<int> published_;
    std::optional<Value> shown_;  // the published value the copy's weapons show
};

}  // namespace bm::content
