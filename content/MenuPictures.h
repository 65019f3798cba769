#pragma once
// The menu's pictures, drawn in code on transparent bitmaps: a key, a coin, a weapon silhouette in
// a skin's colours, rank badges and a shield for the privacy dialog. Same arguments, same pixels.
#include <memory>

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

}  // namespace bm::content::pictures
