#pragma once
// The texture lists of the twelve skinnable weapons; entry n is skin number n, entry 0 the
// weapon's default look. Set in the scene.
#include <array>
#include <memory>
#include <vector>

#include "platform/core/Component.h"
#include "platform/render/Texture.h"

namespace bm {

class SkinGameData : public Component {
public:
    using Textures = std::vector<std::shared_ptr<Texture>>;

    Textures DaoSkins, Sar21Skins, M4V1Skins, M39Skins, MP5Skins, DeagleSkins, M87Skins, M79Skins, AK47Skins, RPGSkins,
        STWSkins, BlaserSkins;

    // The list of weapon `index` in the order of SkinTable::weapons(); null outside 0 to 11.
    Textures* list(std::size_t index);
};

}  // namespace bm
