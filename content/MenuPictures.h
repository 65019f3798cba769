#pragma once
// The menu's pictures, drawn in code on transparent bitmaps: a key, a coin, a weapon silhouette in
// a skin's colours, rank badges, a shield for the privacy dialog and the maps' plans for the lobby.
// Same arguments, same pixels.
#include <memory>

#include "content/MapDefinition.h"
#include "platform/math/Color.h"
#include "platform/render/Texture.h"

namespace bm::content::pictures {

constexpr int kSize = 128;  // every picture is kSize x kSize pixels

std::shared_ptr<Texture> key(Color metal);
std::shared_ptr<Texture> coin();
// A rifle's side view in `body`, with stripes of `pattern` across it (the skin).
std::shared_ptr<Texture> weapon(Color body, Color pattern);
// Rank `rank` of `count`: a shield whose colour rises from bronze to gold, with rank + 1 chevrons.
std::shared_ptr<Texture> rankBadge(int rank, int count);
std::shared_ptr<Texture> shield();

// The lobby's preview of a map, kPlanWidth x kPlanHeight: the map seen from above with its floor,
// water, walls and cover in their materials' colours, the props, ladders, both teams' spawn points
// (blue and red) and the weapon pickups (gold), framed by the map's sky colour.
constexpr int kPlanWidth = 240;
constexpr int kPlanHeight = 160;
std::shared_ptr<Texture> mapPlan(const MapDefinition& map);
// The colour a surface tag shows in the plan.
Color surfaceColor(const std::string& surface);

}  // namespace bm::content::pictures
