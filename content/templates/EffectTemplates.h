#pragma once
// What shots leave behind, as the player sees it: a bullet mark and a burst of pieces by the
// surface hit (sparks off metal, dust and chips off concrete and plaster, splinters off wood,
// soil and dust off dirt, sand and grass, a splash and ripple on water), a puff on a player's hit
// boxes, and a grenade's fire, smoke and debris. Each kind keeps to a budget of live effects and
// pieces scaled by the quality level's effects density, so a full room's fire-fight costs a
// bounded number of draw calls. Without a window only what plays a part in the match is made
// (the mark's object, the blast's damage); nothing is drawn.
#include <string>

namespace bm {
class App;
class GameObject;
}

namespace bm::content {

// The tag of players' hit boxes, and the template of the puff a bullet leaves on them.
inline constexpr const char* kFleshTag = "Flesh";

// The most live effects of each kind at full density.
inline constexpr int kMarkBudget = 96;
inline constexpr int kImpactBurstBudget = 32;
inline constexpr int kBlastBudget = 6;

// The bullet mark and burst of a surface tag (or kFleshTag), at the origin of `mark`, whose up
// axis is the surface's normal.
void addImpactEffect(App& app, GameObject& mark, const std::string& surface);
// The fire, smoke and debris of a blast, under `blast`.
void addBlastEffect(App& app, GameObject& blast);

}  // namespace bm::content
