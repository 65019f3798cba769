#pragma once
// The third-person soldier every player and every death ragdoll is made of: the bones of the
// character recipe as objects under a "Model" object, the three skinned parts (the uniform in the
// team's colour, skin and gear) and the clips the character animation code plays on them.
#include <memory>
#include <string>
#include <vector>

#include "platform/anim/AnimationClip.h"

namespace bm {
class App;
class GameObject;
class MeshRenderer;
struct animations;
}  // namespace bm

namespace bm::content {

struct CharacterRig {
    GameObject* model = nullptr;
    std::vector<GameObject*> bones;  // in the recipe's order
    std::vector<MeshRenderer*> parts;
    GameObject* bone(const std::string& name) const;
};

// Builds the skeleton and the skinned body under `parent`. Team 1 is blue, team 2 red; any other
// value gives the neutral grey the ragdoll starts in before it takes its player's colours.
CharacterRig buildCharacter(App& app, GameObject& parent, int team);

// The movement, upper-body, fire and reload clips keyed on the character's bones.
void makeCharacterClips(animations& a);
// Every clip of the set that is made.
std::vector<std::shared_ptr<const AnimationClip>> characterClips(const animations& a);

// The slack pose a dead body's limbs fall into (a held pose; the ragdoll blends into it from the
// pose the player died in).
std::shared_ptr<const AnimationClip> limpPose();

// The bones' names, for tests and the ragdoll: the path of each below the model object.
std::vector<std::string> characterBonePaths();

}  // namespace bm::content
