#pragma once
// The looks of the skinnable weapons, made in code: per weapon of the skin table one texture list
// (entry 0 the default gunmetal look, entry n the skin that the table's rows store as number n),
// and the skin applier set up on a weapon set. The textures are built once per App and shared by
// every player of it.
//
// Skins are shown on the first-person view models only. The worn-skin keys live in the local
// profile and the match wire protocol carries no skin, so a remote player's third-person weapon
// keeps the default look rather than showing the viewer's own skins on someone else's gun.
#include <vector>
#include <map>
#include <string>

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

}  // namespace bm::content
