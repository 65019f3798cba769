#pragma once
// One map as the designers describe it in content/data/maps.json: its scene name (what a room
// carries as "MapName") and build index, the floor, cover boxes, ramps, ladders, the spawn points
// of both teams, weapon and ammunition pickups and the overview camera. Surfaces name the impact
// mark bullets leave there (the mark template of the same name).
#include <string>
#include <string_view>
#include <vector>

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
};

// Reads the maps of a data file. On malformed data it returns nothing and says why in `error`:
// a map needs a unique name and build index, and spawn points for both teams.
std::vector<MapDefinition> parseMaps(std::string_view json, std::string* error);

// The maps compiled into the game (content/data/maps.json), in file order.
const std::vector<MapDefinition>& builtInMaps();

}  // namespace bm::content
