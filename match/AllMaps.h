#pragma once
// One playable map of the lobby's list (scene data): the map scene's name, which the form shows
// and a created room carries as "MapName", and its preview picture (may be empty).
#include <string>

#include "platform/gui/TextureRef.h"

namespace bm {

struct AllMaps {
    std::string mapName;
    TextureRef mapPreview;
};

}  // namespace bm
