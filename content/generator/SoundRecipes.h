#pragma once
// The recipes of every sound the game ships: each weapon's shot, the reload steps, the empty
// click, the knife, footsteps per surface, jump, land, ladder, hit, kill, explosion, pickup, the
// menu's actions, the case roll and drop, the menu music loop and one ambience per map theme.
// A recipe is code: the same name gives the same mono samples at kSoundRate.
#include <string>
#include <vector>

namespace bm::art {

struct WeaponSound {
    std::string name;  // the weapon's name, as in content/data/weapons.json
    std::string kind;  // MACHINE_GUN, SHOTGUN, GRENADE_LAUNCHER, KNIFE
    bool sniper = false;
    bool singleFire = false;
};

// The weapons of a weapons data file (content/data/weapons.json); empty on malformed data.
std::vector<WeaponSound> weaponSoundsOf(const std::string& json);

struct SoundRecipe {
    std::string name;  // a path below sounds/ without the extension, e.g. "step/metal"
    bool loop = false;
};

// Every sound of the game: the fixed events, one shot per firearm (the knife's is "knife") and one
// ambience per theme.
std::vector<SoundRecipe> soundRecipes(const std::vector<WeaponSound>& weapons);
// The samples of a recipe's name; empty for a name that has no recipe.
std::vector<float> makeSound(const std::string& name, const std::vector<WeaponSound>& weapons);

// The map ambience themes that have recipes ("sea", "wind", "forest", "industry").
const std::vector<std::string>& ambienceThemes();
// The surfaces with their own footstep ("concrete", "metal", "wood", "grass", "sand", "water").
const std::vector<std::string>& footstepSurfaces();

}  // namespace bm::art
