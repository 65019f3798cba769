#pragma once
// The recipes of the weapons' models: each weapon of the data its own low-poly model in the view
// model's space (z along the barrel, the grip near the origin, about a metre of weapon in view).
// The parts that move are their own pieces, each built around its pivot: the bolt or slide that
// cycles with a shot, the magazine that comes out on a reload, a shotgun's pump and a break-action
// launcher's barrel. "Receiver" is the part a weapon skin paints.
#include <string>
#include <vector>

#include "content/generator/ArtRecipes.h"

namespace bm::art {

enum class PartMotion {
    None,
    Cycle,   // moves by `travel` and back with every shot
    Reload,  // moves by `travel` and turns by `turn` while the weapon reloads, then back
};

struct WeaponPart {
    ModelPart piece;            // the mesh around `pivot`
    Vector3 pivot;              // where the piece sits in the weapon's space
    PartMotion motion = PartMotion::None;
    Vector3 travel;             // how far it moves at most
    Vector3 turn;               // how far it turns (degrees, about its pivot) at most
    float from = 0, to = 1;     // the share of the shot's or reload's time it moves in
};

struct WeaponRecipe {
    std::string name;
    std::vector<WeaponPart> parts;
    Vector3 muzzle;     // the end of the barrel
    Vector3 ejectPort;  // where spent cases leave (none for launchers and the knife)
    bool ejectsCases = false;
};

// The weapon's model by its name in the data and its kind ("MACHINE_GUN", "SHOTGUN",
// "GRENADE_LAUNCHER", "KNIFE"); a name without a model of its own gets its kind's.
WeaponRecipe makeWeapon(const std::string& name, const std::string& kind, bool sniper);

}  // namespace bm::art
