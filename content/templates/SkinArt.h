#pragma once
// The pictures of the case screens, drawn in code: weapon-skin cards (a card in the rarity tier's
// colour with the weapon's silhouette painted in the skin's colour), case crates, keys and
// achievement medals. The catalogue loader only knows flat colours; these pictures take those
// colours and turn them into what a player expects to see on a case screen.
//
// Pictures are built once per process and shared by every App (textures are process-wide and
// immutable once made).
#include <string>
#include <vector>

#include "platform/gui/ui/Sprite.h"
#include "platform/math/Color.h"
#include "profile/Achievement.h"
#include "profile/Case.h"

namespace bm::content {

// The colour of rarity tier 0 to 4: blue, purple, pink, red, yellow (grey for any other tier).
Color tierColor(int tier);
// The tier's word on buttons and cards: "BLUE", "PURPLE", "PINK", "RED", "YELLOW".
const char* tierName(int tier);

// The weapon-skin card of an item: `itemName` is "WEAPON | Skin"; the weapon picks the silhouette
// and the skin name seeds the paint pattern.
Sprite skinCardSprite(const std::string& itemName, int tier, Color skin);
Sprite caseCrateSprite(Color body);
Sprite keySprite(Color metal);
Sprite medalSprite(Color metal);

// The colour a generated flat sprite shows (its centre pixel); `fallback` when it has no pixels.
Color spriteColor(const Sprite& sprite, Color fallback);

// The shipped case catalogue (builtInCases) with these pictures in place of the flat colours;
// built once per process.
const std::vector<Case>& caseCatalogue();
// The shipped achievement list (builtInAchievements) with medal pictures.
const std::vector<Achievement::achiev>& achievementList();

}  // namespace bm::content
