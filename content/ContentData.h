#pragma once
// The designers' data files (content/data/maps.json and weapons.json) as compiled into the game.
#include <string_view>

namespace bm::content {

std::string_view mapsJson();
std::string_view weaponsJson();

}  // namespace bm::content
