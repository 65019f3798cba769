#pragma once
// The designers' data files (content/data/*.json) as compiled into the game.
#include <string_view>

namespace bm::content {

std::string_view mapsJson();
std::string_view weaponsJson();
std::string_view casesJson();
std::string_view achievementsJson();
std::string_view storeJson();

}  // namespace bm::content
