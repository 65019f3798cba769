#pragma once
// The texture lists of the skinnable weapons, one per weapon of the skin table in its order; entry
// n of a list is skin number n, entry 0 the weapon's default look. Set in the scene.
#include <memory>
#include <vector>

#include "platform/core/Component.h"
#include "platform/render/Texture.h"

namespace bm {

class SkinGameData : public Component {
public:
    using Textures = std::vector<std::shared_ptr<Texture>>;

    SkinGameData();

    // One list per skinnable weapon (SkinTable::weapons()); sized for the game's roster.
    std::vector<Textures> lists;

    // The list of weapon `index`; null outside the lists.
    Textures* list(std::size_t index);
};

}  // namespace bm
