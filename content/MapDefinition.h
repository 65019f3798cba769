#pragma once
// One map as the designers describe it in content/data/maps.json: its scene name (what a room
// carries as "MapName") and build index, the floor, cover boxes, ramps, ladders, the props (the
// modular models that give cover), the spawn points of both teams, weapon and ammunition pickups,
// the overview camera, the sky, sun and ambient light, the ambience sound and the room sizes the
// layout is made for. Surfaces name the material and the impact mark bullets leave there (the
// mark template of the same name).
#include <string>
#include <string_view>
#include <vector>

#include "platform/math/Color.h"
#include "platform/math/Vector2.h"
#include "platform/math/Vector3.h"

namespace bm::content {

struct MapBox {
    Vector3 position;
    Vector3 size;
    std::string surface;
};

struct MapRamp {
    Vector3 position;
    Vector3 size;
    float pitch = 0;  // degrees about the ramp's own x axis
    float yaw = 0;
    std::string surface;
};

struct MapLadder {
    Vector3 foot;
    float height = 3;
    float yaw = 0;  // the climber faces this way
};

struct MapProp {
    std::string model;  // a model of the content ("crate", "barrel", ...)
    Vector3 position;   // where the model's foot stands
    float yaw = 0;
};

// The light of a map: sky colours, the ambient light and the sun.
struct MapLook {
    Color skyZenith{0.25f, 0.45f, 0.78f, 1};
    Color skyHorizon{0.72f, 0.82f, 0.92f, 1};
    Color skyGround{0.35f, 0.33f, 0.3f, 1};
    Color ambientSky{0.42f, 0.45f, 0.52f, 1};
    Color ambientGround{0.2f, 0.19f, 0.18f, 1};
    Vector3 sunEuler{50, -30, 0};
    Color sunColor = Color::white();
    float sunIntensity = 1.1f;
};

struct MapPickup {
    std::string weapon;  // a weaponName of the player's weapons
    Vector3 position;
};

struct MapDefinition {
    std::string name;
    int buildIndex = -1;
    Vector2 floorSize{50, 50};
    std::string floorSurface;
    Vector3 cameraPosition;
    Vector3 cameraEuler;
    std::vector<MapBox> boxes;
    std::vector<MapRamp> ramps;
    std::vector<MapLadder> ladders;
    std::vector<Vector3> team1Spawns;
    std::vector<Vector3> team2Spawns;
    std::vector<MapPickup> pickups;
    std::vector<MapProp> props;
    MapLook look;
    std::string ambience;  // the theme of sounds/ambience/<theme>, or empty for none
    int minPlayers = 2;
    int maxPlayers = 30;
};

// Reads the maps of a data file. On malformed data it returns nothing and says why in `error`:
// a map needs a unique name and build index, and spawn points for both teams; every number must be
// finite, colours lie in 0..1, and the player range lies within 2..30.
std::vector<MapDefinition> parseMaps(std::string_view json, std::string* error);

// The maps compiled into the game (content/data/maps.json), in file order.
const std::vector<MapDefinition>& builtInMaps();

}  // namespace bm::content
