#pragma once
// The look and sound of a map scene beside its play objects: the sun (casting shadows where the
// quality level allows), the sky and ambient light, the props that give cover (each a model with a
// box collider around it, tagged with its material's surface so bullets leave the right mark) and
// the map's ambience, a quiet loop heard everywhere on the map.
#include "content/MapDefinition.h"

namespace bm {
class App;
class GameObject;
}

namespace bm::content {

void addMapLight(App& app, const MapDefinition& map);
// A prop by model name at a foot position; null (and a warning in the log) for a model the
// content does not have.
GameObject* addProp(App& app, const MapProp& prop, int index);
void addMapAmbience(App& app, const MapDefinition& map);

// The surface tag of a prop model (the material most of it is made of).
std::string surfaceOfModel(const std::string& model);

}  // namespace bm::content
